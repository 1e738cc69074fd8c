#pragma once
// Binary text (.BIN): a copy of text-mode video memory, character and attribute pairs row
// by row, with no header. The width is SAUCE's (its file type holds half of it); without
// it a file of exactly 4,000 bytes is one 80x25 screen and any other is 160 columns wide,
// the width BIN art is commonly drawn at. SAUCE's non-blink flag gives iCE colours.

#include "artformats/decoded_art.hpp"
#include "artformats/file_parts.hpp"
#include "artformats/sauce_hints.hpp"

namespace artformats {

inline constexpr int kBinaryTextDefaultWidth = 160;

DecodedArt DecodeBinaryText(Bytes file, const SauceHints& hints);

// The cells of pairs in `data` at `width` columns into `art`; shared with the formats that
// carry binary text behind a header of their own.
void DecodePairs(Bytes data, int width, DecodedArt& art);

}  // namespace artformats
