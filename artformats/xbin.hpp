#pragma once
// XBin (.XB): an 11-byte header ("XBIN", 26, width and height as little-endian words, the
// font's height, flags), then a palette of 16 colours (flag bit 0), a font of 256 or 512
// glyphs (bits 1 and 4), and the cells: character and attribute pairs, raw or (bit 2)
// compressed row by row. Bit 3 asks for iCE colours.
//
// The compression: a counter byte whose top two bits give the kind and whose low six the
// count less one, then: 0, count pairs; 1, one character and count attributes; 2, one
// attribute and count characters; 3, one pair for all count cells. A run never carries
// over into the next row; one that would is cut at the row's end.

#include "artformats/decoded_art.hpp"
#include "artformats/file_parts.hpp"
#include "artformats/sauce_hints.hpp"

namespace artformats {

inline constexpr std::string_view kXBinSignature{"XBIN\x1A", 5};

DecodedArt DecodeXBin(Bytes file, const SauceHints& hints);

}  // namespace artformats
