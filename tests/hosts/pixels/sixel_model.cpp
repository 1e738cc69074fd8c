#include "tests/hosts/pixels/sixel_model.hpp"

#include <algorithm>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace pixels_test {

namespace {

[[noreturn]] void Fault(const std::string& what) { throw std::runtime_error("sixel: " + what); }

// Numbers separated by ';' from body[i]; a missing one is -1.
std::vector<int> Numbers(std::string_view body, std::size_t& i) {
  std::vector<int> numbers{-1};
  while (i < body.size() && ((body[i] >= '0' && body[i] <= '9') || body[i] == ';')) {
    if (body[i] == ';') {
      numbers.push_back(-1);
    } else {
      int& n = numbers.back();
      n = (n < 0 ? 0 : n) * 10 + (body[i] - '0');
      if (n > 100000) Fault("a number too large");
    }
    ++i;
  }
  return numbers;
}

// The length of the SGR at the start of `bytes` (CSI, digits and ';', then 'm'), or 0.
std::size_t SgrLength(std::string_view bytes) {
  if (!bytes.starts_with("\x1B[")) return 0;
  std::size_t i = 2;
  while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) ++i;
  return i < bytes.size() && bytes[i] == 'm' ? i + 1 : 0;
}

}  // namespace

SixelModel::SixelModel(int width_px, int height_px, int cell_width_px, int cell_height_px)
    : width_(width_px),
      height_(height_px),
      cell_width_(cell_width_px),
      cell_height_(cell_height_px),
      screen_(static_cast<std::size_t>(width_px * height_px), kNeverDrawn) {}

void SixelModel::Feed(std::string_view bytes) {
  while (!bytes.empty()) {
    if (bytes.starts_with("\x1BP")) {
      const std::size_t q = bytes.find('q');
      const std::size_t end = bytes.find("\x1B\\");
      if (q == std::string_view::npos || end == std::string_view::npos || q > end) {
        Fault("a DCS that is no whole sixel image");
      }
      Image(bytes.substr(2, q - 2), bytes.substr(q + 1, end - q - 1));
      bytes.remove_prefix(end + 2);
    } else if (bytes.starts_with("\x1B[2J")) {
      // Erase in display: the pictures go with the text, as xterm clears them.
      std::fill(screen_.begin(), screen_.end(), kNeverDrawn);
      bytes.remove_prefix(4);
    } else if (const std::size_t sgr = SgrLength(bytes); sgr > 0) {
      bytes.remove_prefix(sgr);  // the colours the margin is erased in
    } else if (bytes.starts_with("\x1B[")) {
      const std::size_t end = bytes.find('H');
      if (end == std::string_view::npos) Fault("a CSI sequence that is not a cursor move");
      std::size_t i = 2;
      const auto numbers = Numbers(bytes, i);
      if (i != end || numbers.size() != 2 || numbers[0] < 1 || numbers[1] < 1) {
        Fault("a malformed cursor move");
      }
      cursor_row_ = numbers[0] - 1;
      cursor_column_ = numbers[1] - 1;
      bytes.remove_prefix(end + 1);
    } else {
      Fault("a byte outside any sequence: " + std::to_string(static_cast<unsigned char>(bytes[0])));
    }
  }
}

void SixelModel::Image(std::string_view parameters, std::string_view body) {
  std::size_t i = 0;
  const auto introducer = Numbers(parameters, i);
  if (i != parameters.size()) Fault("a malformed introducer");
  const bool keep_unset = introducer.size() > 1 && introducer[1] == 1;
  if (!keep_unset) Fault("an image whose unset pixels would paint over the screen");

  SixelImageFacts facts{cursor_row_ * cell_height_, cursor_column_ * cell_width_, 0, 0, 0};
  i = 0;
  if (body.starts_with('"')) {
    ++i;
    const auto raster = Numbers(body, i);
    if (raster.size() != 4 || raster[0] != 1 || raster[1] != 1) {
      Fault("raster attributes without a 1:1 aspect and a size");
    }
    facts.width = raster[2];
    facts.height = raster[3];
  } else {
    Fault("an image without raster attributes");
  }
  if (facts.left_px + facts.width > width_ || facts.top_px + facts.height > height_) {
    Fault("an image that runs off the screen");
  }

  std::map<int, Percent> registers;
  std::optional<Percent> colour;
  int x = 0;
  int band_top = 0;
  while (i < body.size()) {
    const char c = body[i];
    if (c == '#') {
      ++i;
      const auto numbers = Numbers(body, i);
      if (numbers[0] < 0 || numbers[0] > 255) Fault("a register outside 0-255");
      if (numbers.size() == 5) {
        if (numbers[1] != 2) Fault("a colour not in RGB");
        Percent p{};
        for (std::size_t k = 0; k < 3; ++k) {
          if (numbers[k + 2] < 0 || numbers[k + 2] > 100) Fault("a percentage outside 0-100");
          p[k] = static_cast<std::uint8_t>(numbers[k + 2]);
        }
        if (!registers.emplace(numbers[0], p).second) Fault("a register defined twice");
      } else if (numbers.size() != 1) {
        Fault("a malformed colour introducer");
      }
      const auto found = registers.find(numbers[0]);
      if (found == registers.end()) Fault("a register selected before its definition");
      colour = found->second;
      continue;
    }
    if (c == '$') {
      x = 0;
      ++i;
      continue;
    }
    if (c == '-') {
      x = 0;
      band_top += 6;
      ++i;
      continue;
    }
    int repeat = 1;
    if (c == '!') {
      ++i;
      const auto numbers = Numbers(body, i);
      if (numbers.size() != 1 || numbers[0] < 1) Fault("a malformed repeat");
      repeat = numbers[0];
      if (i == body.size()) Fault("a repeat without its sixel");
    }
    const char sixel = body[i++];
    if (sixel < '?' || sixel > '~') Fault("a byte that is no sixel: " + std::to_string(sixel));
    const int bits = sixel - '?';
    if (bits != 0 && !colour) Fault("pixels drawn before a colour was selected");
    for (int n = 0; n < repeat; ++n, ++x) {
      for (int bit = 0; bit < 6; ++bit) {
        if ((bits >> bit & 1) == 0) continue;
        const int y = band_top + bit;
        if (x >= facts.width || y >= facts.height) Fault("a pixel past the declared size");
        screen_[static_cast<std::size_t>((facts.top_px + y) * width_ + facts.left_px + x)] =
            *colour;
      }
    }
  }
  facts.registers = static_cast<int>(registers.size());
  images_.push_back(facts);
}

}  // namespace pixels_test
