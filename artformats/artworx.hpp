#pragma once
// Artworx (.ADF): a version byte, a palette of 64 colours (three 6-bit bytes each, as the
// EGA's 64 colours), a font of 256 glyphs 16 rows high, then binary text 80 columns wide,
// always in iCE colours. The 16 text colours are the palette's entries 0-5, 20, 7 and
// 56-63, where the VGA's attribute controller points them at power-on.

#include "artformats/decoded_art.hpp"
#include "artformats/file_parts.hpp"
#include "artformats/sauce_hints.hpp"

namespace artformats {

DecodedArt DecodeArtworx(Bytes file, const SauceHints& hints);

}  // namespace artformats
