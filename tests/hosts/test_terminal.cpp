#include "tests/hosts/test_terminal.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <vector>

#include "hosts/terminal/colour_model.hpp"
#include "platform/cp437.hpp"

namespace terminal {
namespace {

std::vector<int> Numbers(std::string_view parameters) {
  std::vector<int> numbers;
  std::size_t start = 0;
  while (start <= parameters.size()) {
    const std::size_t end = std::min(parameters.find(';', start), parameters.size());
    int value = -1;  // missing
    if (end > start) std::from_chars(parameters.data() + start, parameters.data() + end, value);
    numbers.push_back(value);
    start = end + 1;
  }
  return numbers;
}

std::int64_t Shown(ColourMode mode, Rgb rgb) {
  switch (mode) {
    case ColourMode::kTrueColour:
      return (std::int64_t{rgb.r} << 16) | (rgb.g << 8) | rgb.b;
    case ColourMode::k256:
      return 0x1000000 | Nearest256(rgb);
    default:
      return 0x2000000 | Nearest16(rgb);
  }
}

}  // namespace

void TestTerminal::Play(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (byte == 0x1b) {
      if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
        ++unknown_sequences;
        ++i;
        continue;
      }
      std::size_t end = i + 2;
      while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
      if (end >= bytes.size()) {
        ++unknown_sequences;
        return;
      }
      Sequence(bytes.substr(i + 2, end - i - 2), bytes[end]);
      i = end + 1;
    } else if (byte == '\r') {
      x = 0;
      pending_wrap_ = false;
      ++i;
    } else if (byte == '\n') {
      if (y == platform::kRows - 1) ++unknown_sequences;  // would scroll the picture
      y = std::min(y + 1, platform::kRows - 1);
      ++i;
    } else if (byte < 0x20 || byte == 0x7F) {
      ++unknown_sequences;
      ++i;
    } else {
      // One UTF-8 character.
      const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
      char32_t code = length == 1 ? byte : byte & (0x7F >> length);
      for (int k = 1; k < length && i + static_cast<std::size_t>(k) < bytes.size(); ++k) {
        code = (code << 6) |
               (static_cast<std::uint8_t>(bytes[i + static_cast<std::size_t>(k)]) & 0x3F);
      }
      if (code < 0x20 || (code >= 0x7F && code < 0xA0)) ++unknown_sequences;
      Print(code);
      i += static_cast<std::size_t>(length);
    }
  }
}

void TestTerminal::Print(char32_t glyph) {
  if (pending_wrap_) {
    if (y == platform::kRows - 1) ++unknown_sequences;
    x = 0;
    y = std::min(y + 1, platform::kRows - 1);
    pending_wrap_ = false;
  }
  Cell& cell = cells[static_cast<std::size_t>(y * platform::kColumns + x)];
  cell = pen_;
  cell.glyph = glyph;
  if (x == platform::kColumns - 1) {
    pending_wrap_ = true;
  } else {
    ++x;
  }
}

void TestTerminal::Sequence(std::string_view parameters, char final_byte) {
  if (!parameters.empty() && parameters[0] == '?') {
    const std::vector<int> modes = Numbers(parameters.substr(1));
    if (modes.size() == 1 && modes[0] == 25 && (final_byte == 'h' || final_byte == 'l')) {
      cursor_shown = final_byte == 'h';
    } else if (!(modes.size() == 1 && modes[0] == 2026)) {
      ++unknown_sequences;
    }
    return;
  }
  const std::vector<int> numbers = Numbers(parameters);
  const auto number = [&](std::size_t index, int missing) {
    return index < numbers.size() && numbers[index] >= 0 ? numbers[index] : missing;
  };
  pending_wrap_ = false;
  switch (final_byte) {
    case 'H':  // CUP
      y = std::clamp(number(0, 1), 1, platform::kRows) - 1;
      x = std::clamp(number(1, 1), 1, platform::kColumns) - 1;
      return;
    case 'C':  // CUF
      x = std::min(x + number(0, 1), platform::kColumns - 1);
      return;
    case 'D':  // CUB
      x = std::max(x - number(0, 1), 0);
      return;
    case 'A':  // CUU
      y = std::max(y - number(0, 1), 0);
      return;
    case 'B':  // CUD
      y = std::min(y + number(0, 1), platform::kRows - 1);
      return;
    case 'G':  // CHA
      x = std::clamp(number(0, 1), 1, platform::kColumns) - 1;
      return;
    case 'd':  // VPA
      y = std::clamp(number(0, 1), 1, platform::kRows) - 1;
      return;
    case 'J':  // ED 2
      if (number(0, 0) != 2) ++unknown_sequences;
      for (Cell& cell : cells) cell = Cell{U' ', kDefault, pen_.background, false};
      return;
    case 'X': {  // ECH: blanks in the background in force, the cursor where it is
      const int count = number(0, 1);
      if (x + count > platform::kColumns) ++unknown_sequences;  // past the picture's edge
      for (int k = x; k < std::min(x + count, platform::kColumns); ++k) {
        cells[static_cast<std::size_t>(y * platform::kColumns + k)] =
            Cell{U' ', kDefault, pen_.background, false};
      }
      return;
    }
    case 'm':
      Rendition(parameters);
      return;
    default:
      ++unknown_sequences;
      return;
  }
}

void TestTerminal::Rendition(std::string_view parameters) {
  const std::vector<int> n = Numbers(parameters);
  for (std::size_t i = 0; i < n.size(); ++i) {
    const int p = n[i] < 0 ? 0 : n[i];
    if (p == 0) {
      pen_ = Cell{};
    } else if (p == 5 || p == 25) {
      pen_.blink = p == 5;
    } else if ((p == 38 || p == 48) && i + 1 < n.size()) {
      std::int64_t& target = p == 38 ? pen_.foreground : pen_.background;
      if (n[i + 1] == 2 && i + 4 < n.size()) {
        target = (std::int64_t{n[i + 2]} << 16) | (n[i + 3] << 8) | n[i + 4];
        i += 4;
      } else if (n[i + 1] == 5 && i + 2 < n.size()) {
        target = 0x1000000 | n[i + 2];
        i += 2;
      } else {
        ++unknown_sequences;
      }
    } else if (p >= 30 && p <= 37) {
      pen_.foreground = 0x2000000 | (p - 30);
    } else if (p >= 90 && p <= 97) {
      pen_.foreground = 0x2000000 | (p - 90 + 8);
    } else if (p >= 40 && p <= 47) {
      pen_.background = 0x2000000 | (p - 40);
    } else if (p >= 100 && p <= 107) {
      pen_.background = 0x2000000 | (p - 100 + 8);
    } else {
      ++unknown_sequences;
    }
  }
}

std::string TestTerminal::RowText(int row) const {
  std::string text;
  for (int column = 0; column < platform::kColumns; ++column) {
    platform::AppendUtf8(text,
                         cells[static_cast<std::size_t>(row * platform::kColumns + column)].glyph);
  }
  return text;
}

namespace {

// What a cell looks like: one solid colour (a blank, a full block, a glyph in its own
// background), two halves, or a glyph in its colours.
struct Appearance {
  char32_t glyph = U' ';
  std::int64_t first = 0;
  std::int64_t second = 0;
  bool blink = false;
  friend bool operator==(const Appearance&, const Appearance&) = default;
};

Appearance Look(char32_t glyph, std::int64_t foreground, std::int64_t background, bool blink) {
  if (glyph == U' ' || foreground == background) return {U' ', background, 0, false};
  if (blink) return {glyph, foreground, background, true};
  switch (glyph) {
    case U'\u2588':
      return {U' ', foreground, 0, false};
    case U'\u2580':
      return {U'\u2580', foreground, background, false};
    case U'\u2584':
      return {U'\u2580', background, foreground, false};
    case U'\u258c':
      return {U'\u258c', foreground, background, false};
    case U'\u2590':
      return {U'\u258c', background, foreground, false};
    default:
      return {glyph, foreground, background, false};
  }
}

}  // namespace

bool TestTerminal::Shows(std::span<const std::uint8_t, platform::kScreenBytes> screen,
                         std::span<const std::uint8_t, platform::kDacBytes> dac,
                         ColourMode mode) const {
  std::array<std::int64_t, 16> colours{};
  for (int c = 0; c < 16; ++c) {
    const std::size_t entry = 3 * std::size_t{platform::Vga::DacIndexOfColour(c)};
    colours[static_cast<std::size_t>(c)] =
        Shown(mode, DacToRgb(dac[entry], dac[entry + 1], dac[entry + 2]));
  }
  for (int i = 0; i < platform::kCells; ++i) {
    const std::uint8_t character = screen[2 * static_cast<std::size_t>(i)];
    const std::uint8_t attribute = screen[2 * static_cast<std::size_t>(i) + 1];
    const char32_t glyph =
        character == 0 || character == 0xFF ? U' ' : platform::Cp437ToUnicode(character);
    const Cell& shown = cells[static_cast<std::size_t>(i)];
    const Appearance expected = Look(glyph, colours[attribute & 0x0F],
                                     colours[(attribute >> 4) & 0x07], (attribute & 0x80) != 0);
    if (Look(shown.glyph, shown.foreground, shown.background, shown.blink) != expected) {
      ADD_FAILURE() << "cell " << i % 80 + 1 << "," << i / 80 + 1 << ": character "
                    << int{character} << " attribute " << int{attribute} << " shown as U+"
                    << std::hex << static_cast<std::uint32_t>(shown.glyph) << " fg "
                    << shown.foreground << " bg " << shown.background << " blink " << shown.blink;
      return false;
    }
  }
  return true;
}

}  // namespace terminal
