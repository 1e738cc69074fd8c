/*
 * Checks that the fixed-size header is whole, picks the 16 text colours and the font out of it,
 * and leaves the cells after it to DecodePairs at 80 columns.
 */
#include "artformats/artworx.hpp"

#include <array>

#include "artformats/binary_text.hpp"

namespace artformats {
namespace {

constexpr std::size_t kPaletteSize = 64 * 3;
constexpr std::size_t kFontSize = 256 * 16;
// 1 + 192 + 4096 = 4289 bytes come before the first cell.
constexpr std::size_t kDataStart = 1 + kPaletteSize + kFontSize;
constexpr std::array<std::size_t, 16> kTextColourEntries = {0,  1,  2,  3,  4,  5,  20, 7,
                                                            56, 57, 58, 59, 60, 61, 62, 63};

}  // namespace

DecodedArt DecodeArtworx(Bytes file, const SauceHints& hints) {
  DecodedArt art;
  art.format = ArtFormat::kArtworx;
  art.ice_colours = true;
  const Bytes content = ContentOf(file, hints);
  if (content.size() < kDataStart) {
    art.notes.push_back("cut short in the Artworx header: " + std::to_string(content.size()) +
                        " of " + std::to_string(kDataStart) + " bytes");
    return art;
  }
  std::array<std::uint8_t, 48> text_colours{};
  for (std::size_t i = 0; i < kTextColourEntries.size(); ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      // Text colour 6 is entry 20, so its three bytes come from content[61] to content[63] and
      // land in text_colours[18] to [20].
      text_colours[3 * i + c] = content[1 + 3 * kTextColourEntries[i] + c];
    }
  }
  art.palette = ReadPalette(text_colours, art.notes);
  art.font = ReadFont(content.subspan(1 + kPaletteSize, kFontSize), 16, 256);
  const Bytes data = content.subspan(kDataStart);
  if (data.empty()) art.notes.emplace_back("the file holds no cells");
  // Run even without data, so that the width is set to 80 with no rows.
  DecodePairs(data, 80, art);
  return art;
}

}  // namespace artformats
