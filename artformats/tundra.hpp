#pragma once
// Tundra (.TND): a 9-byte header (24, "TUNDRA24"), then a stream of cells drawn at a
// cursor from the top left, at SAUCE's width (TInfo1) or 80 columns. A byte draws its
// glyph, except the codes: 1, a new place (row, then column, from 0, each a big-endian
// 32-bit number); 2, a character to draw in a new foreground colour; 4, the same with a
// new background; 6, a character, then both. A colour is a big-endian 32-bit number
// holding 0x00RRGGBB.
//
// Each colour becomes the nearest of the 16 VGA colours (by distance in RGB); a note
// tells that colours were mapped. Backgrounds take all 16 colours: iCE colours.

#include <cstdint>

#include "artformats/decoded_art.hpp"
#include "artformats/file_parts.hpp"
#include "artformats/sauce_hints.hpp"

namespace artformats {

inline constexpr std::string_view kTundraSignature{"\x18TUNDRA24", 9};

DecodedArt DecodeTundra(Bytes file, const SauceHints& hints);

// The text colour (0..15) nearest to a 24-bit colour 0xRRGGBB.
std::uint8_t NearestTextColour(std::uint32_t rgb);

}  // namespace artformats
