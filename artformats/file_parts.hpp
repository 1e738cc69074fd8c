#pragma once
// Pieces that several formats share: the part of a file before its SAUCE, a palette of
// 6-bit colours and a font as they lie in a file, and little-endian words.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "artformats/decoded_art.hpp"
#include "artformats/sauce_hints.hpp"

namespace artformats {

using Bytes = std::span<const std::uint8_t>;

// The file without the bytes its SAUCE takes at the end (all of it when they claim more).
Bytes ContentOf(Bytes file, const SauceHints& hints);

inline std::uint16_t WordAt(Bytes bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline bool StartsWith(Bytes bytes, std::string_view prefix) {
  if (bytes.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (bytes[i] != static_cast<std::uint8_t>(prefix[i])) return false;
  }
  return true;
}

// 16 colours of three bytes (red, green, blue), each 0..63: a value above 63 keeps its
// low 6 bits, as the DAC does, and gives a note.
Palette ReadPalette(Bytes rgb, std::vector<std::string>& notes);

// "1 row", "2 rows": a count with its unit.
std::string CountOf(int count, std::string_view unit);

// A font of `count` glyphs of `height` rows from exactly count * height bytes.
Font ReadFont(Bytes glyphs, int height, int count);

}  // namespace artformats
