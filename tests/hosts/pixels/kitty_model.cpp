#include "tests/hosts/pixels/kitty_model.hpp"

#include <zlib.h>

#include <charconv>
#include <stdexcept>

namespace pixels_test {

namespace {

[[noreturn]] void Fault(const std::string& what) { throw std::runtime_error("kitty: " + what); }

long long Number(const std::string& text) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) Fault("not a number: " + text);
  return value;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// One chunk's base64; padding only where `last`.
void DecodeBase64(std::string_view text, bool last, std::vector<std::uint8_t>& out) {
  if (text.size() % 4 != 0) Fault("a chunk's base64 is not in groups of 4");
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool final_group = last && i + 4 == text.size();
    int padding = 0;
    std::uint32_t group = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const char c = text[i + j];
      if (c == '=' && final_group && j >= 2) {
        ++padding;
        group <<= 6;
        continue;
      }
      const int value = Base64Value(c);
      if (value < 0 || padding > 0) Fault("bad base64");
      group = group << 6 | static_cast<std::uint32_t>(value);
    }
    out.push_back(static_cast<std::uint8_t>(group >> 16));
    if (padding < 2) out.push_back(static_cast<std::uint8_t>(group >> 8));
    if (padding < 1) out.push_back(static_cast<std::uint8_t>(group));
  }
}

std::vector<std::uint8_t> Inflate(const std::vector<std::uint8_t>& packed, std::size_t size) {
  std::vector<std::uint8_t> out(size);
  uLongf length = static_cast<uLongf>(size);
  if (uncompress(out.data(), &length, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
      length != size) {
    Fault("the zlib payload does not inflate to s*v*3 bytes");
  }
  return out;
}

std::string Get(const std::map<char, std::string>& keys, char key,
                const std::string& fallback = "") {
  const auto found = keys.find(key);
  return found == keys.end() ? fallback : found->second;
}

void Allow(const std::map<char, std::string>& keys, std::string_view allowed) {
  for (const auto& [key, value] : keys) {
    if (allowed.find(key) == std::string_view::npos) {
      Fault(std::string("unexpected key ") + key + "=" + value);
    }
  }
}

// The length of the SGR at the start of `bytes` (CSI, digits and ';', then 'm'), or 0.
std::size_t SgrLength(std::string_view bytes) {
  if (!bytes.starts_with("\x1B[")) return 0;
  std::size_t i = 2;
  while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) ++i;
  return i < bytes.size() && bytes[i] == 'm' ? i + 1 : 0;
}

}  // namespace

void KittyModel::Feed(std::string_view bytes) {
  while (!bytes.empty()) {
    if (bytes.starts_with("\x1B_G")) {
      const std::size_t end = bytes.find("\x1B\\");
      if (end == std::string_view::npos) Fault("a command without its ST");
      const std::string_view body = bytes.substr(3, end - 3);
      const std::size_t semicolon = body.find(';');
      Command(body.substr(0, semicolon), semicolon == std::string_view::npos
                                             ? std::string_view{}
                                             : body.substr(semicolon + 1));
      bytes.remove_prefix(end + 2);
    } else if (bytes.starts_with("\x1B[2J")) {
      // Erase in display takes the placements with the text; the images' data stays.
      placements_.clear();
      bytes.remove_prefix(4);
    } else if (const std::size_t sgr = SgrLength(bytes); sgr > 0) {
      bytes.remove_prefix(sgr);  // the colours the margin is erased in
    } else if (bytes.starts_with("\x1B[")) {
      // CUP, the only other sequence the display sends.
      const std::size_t end = bytes.find('H');
      if (end == std::string_view::npos) Fault("a CSI sequence that is not a cursor move");
      const std::string_view parameters = bytes.substr(2, end - 2);
      const std::size_t semicolon = parameters.find(';');
      if (semicolon == std::string_view::npos) Fault("a cursor move without a column");
      cursor_ = {static_cast<int>(Number(std::string(parameters.substr(0, semicolon)))) - 1,
                 static_cast<int>(Number(std::string(parameters.substr(semicolon + 1)))) - 1};
      bytes.remove_prefix(end + 1);
    } else {
      Fault("a byte outside any command: " + std::to_string(static_cast<unsigned char>(bytes[0])));
    }
  }
}

void KittyModel::Command(std::string_view control, std::string_view payload) {
  ++commands_;
  Keys keys;
  while (!control.empty()) {
    const std::size_t comma = control.find(',');
    const std::string_view pair = control.substr(0, comma);
    if (pair.size() < 3 || pair[1] != '=') Fault("a malformed key: " + std::string(pair));
    if (!keys.emplace(pair[0], std::string(pair.substr(2))).second) Fault("a repeated key");
    if (comma == std::string_view::npos) break;
    control.remove_prefix(comma + 1);
  }
  // Every command of the display asks for no reply, which the key input would receive.
  if (Get(keys, 'q') != "2") Fault("a command that lets the terminal reply");
  const std::string more = Get(keys, 'm', "0");
  if (more != "0" && more != "1") Fault("m is neither 0 nor 1");
  if (payload.size() > 4096) Fault("a chunk over 4096 bytes");
  if (more == "1" && payload.size() % 4 != 0) Fault("a chunk before the last not a multiple of 4");

  if (loading_) {
    // A further chunk: m, and q, which kitty reads from every chunk.
    Allow(keys, "mq");
  } else {
    loaded_.clear();
  }
  DecodeBase64(payload, more == "0", loaded_);
  if (!loading_) loading_ = keys;
  if (more == "1") return;
  const Keys first = *loading_;
  loading_.reset();
  Finish(first, loaded_);
}

void KittyModel::Finish(const Keys& keys, const std::vector<std::uint8_t>& data) {
  const std::string action = Get(keys, 'a', "t");
  if (action == "d") {
    if (!data.empty()) Fault("a deletion with a payload");
    Delete(keys);
    return;
  }
  if (action != "T" && action != "f") Fault("an action the display doesn't send: " + action);
  if (Get(keys, 'f') != "24" || Get(keys, 't', "d") != "d") Fault("not direct 24-bit RGB");
  const long long width = Number(Get(keys, 's', "0"));
  const long long height = Number(Get(keys, 'v', "0"));
  if (width <= 0 || height <= 0 || width > 10000 || height > 10000) Fault("a bad size");
  const auto size = static_cast<std::size_t>(width * height * 3);
  const std::string compression = Get(keys, 'o');
  std::vector<std::uint8_t> pixels;
  if (compression == "z") {
    pixels = Inflate(data, size);
  } else if (compression.empty()) {
    pixels = data;
  } else {
    Fault("unknown compression " + compression);
  }
  if (pixels.size() != size) Fault("the payload is not s*v*3 bytes");
  if (action == "T") {
    Transmit(keys, pixels);
  } else {
    EditFrame(keys, pixels);
  }
}

void KittyModel::Transmit(const Keys& keys, const std::vector<std::uint8_t>& pixels) {
  Allow(keys, "aftqCpisvom");
  const auto id = static_cast<std::uint32_t>(Number(Get(keys, 'i', "0")));
  if (id == 0) Fault("an image without an id");
  if (images_.contains(id)) Fault("an image id transmitted again without deleting it");
  images_[id] = {static_cast<int>(Number(Get(keys, 's'))), static_cast<int>(Number(Get(keys, 'v'))),
                 pixels};
  placements_[id] = cursor_;
}

void KittyModel::EditFrame(const Keys& keys, const std::vector<std::uint8_t>& pixels) {
  Allow(keys, "arXftqixysvom");
  if (Get(keys, 'r') != "1") Fault("an edit of a frame other than the root");
  if (Get(keys, 'X') != "1") Fault("a frame edit that blends instead of replacing");
  const auto id = static_cast<std::uint32_t>(Number(Get(keys, 'i', "0")));
  const auto found = images_.find(id);
  if (found == images_.end()) Fault("an edit of an image the terminal doesn't have");
  KittyImage& image = found->second;
  const long long x = Number(Get(keys, 'x', "0"));
  const long long y = Number(Get(keys, 'y', "0"));
  const long long width = Number(Get(keys, 's'));
  const long long height = Number(Get(keys, 'v'));
  if (x < 0 || y < 0 || x + width > image.width || y + height > image.height) {
    Fault("an edit outside the image");
  }
  for (long long row = 0; row < height; ++row) {
    const auto source = pixels.begin() + row * width * 3;
    std::copy(source, source + width * 3, image.rgb.begin() + ((y + row) * image.width + x) * 3);
  }
}

void KittyModel::Delete(const Keys& keys) {
  Allow(keys, "adqi");
  if (Get(keys, 'd') != "I") Fault("a deletion that keeps the image's data");
  const auto id = static_cast<std::uint32_t>(Number(Get(keys, 'i', "0")));
  images_.erase(id);
  placements_.erase(id);
}

}  // namespace pixels_test
