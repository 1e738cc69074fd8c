#pragma once
// iCE Draw (.IDF): a 12-byte header (4, "1.4", then the drawn area's left, top, right and
// bottom as little-endian words), the cells, and at the end a font of 256 glyphs 16 rows
// high and a palette of 16 colours. The piece is right + 1 columns wide and in iCE
// colours. The cells are character and attribute pairs, but a pair whose character is 1
// starts a run: a little-endian count, then the pair that fills count cells. Runs go on
// across rows.

#include "artformats/decoded_art.hpp"
#include "artformats/file_parts.hpp"
#include "artformats/sauce_hints.hpp"

namespace artformats {

inline constexpr std::string_view kIceDrawSignature{
    "\x04"
    "1.4",
    4};

DecodedArt DecodeIceDraw(Bytes file, const SauceHints& hints);

}  // namespace artformats
