/*
 * Stateless helpers that take spans of a file and give back a shorter span, or a palette or font
 * that holds its own data.
 */
#include "artformats/file_parts.hpp"

#include <algorithm>
#include <string>

namespace artformats {

Bytes ContentOf(Bytes file, const SauceHints& hints) {
  const std::size_t sauce = hints.present ? hints.sauce_bytes : 0;
  // The min keeps the subtraction from wrapping: a claim of 200 bytes on a file of 150 leaves an
  // empty span.
  return file.first(file.size() - std::min(sauce, file.size()));
}

Palette ReadPalette(Bytes rgb, std::vector<std::string>& notes) {
  Palette palette{};
  bool out_of_range = false;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    std::uint8_t channel[3];
    for (std::size_t c = 0; c < 3; ++c) {
      const std::uint8_t value = rgb[3 * i + c];
      out_of_range = out_of_range || value > 63;
      // Masked, not clamped: 64 becomes 0, not 63. The loops read 48 bytes, so the caller must
      // pass at least that many.
      channel[c] = static_cast<std::uint8_t>(value & 63);
    }
    palette[i] = Rgb6{channel[0], channel[1], channel[2]};
  }
  if (out_of_range) notes.emplace_back("palette values above 63 were cut to 6 bits");
  return palette;
}

std::string CountOf(int count, std::string_view unit) {
  std::string text = std::to_string(count) + " ";
  text += unit;
  if (count != 1) text += 's';
  return text;
}

Font ReadFont(Bytes glyphs, int height, int count) {
  return Font{height, count, std::vector<std::uint8_t>(glyphs.begin(), glyphs.end())};
}

}  // namespace artformats
