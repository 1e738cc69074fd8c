#pragma once
// Avatar level 0 (.AVT): text with short binary codes for the screen, 80 columns wide:
//   ^L (12)             clear the screen, attribute 3 (cyan), cursor home
//   ^Y (25) c n         draw c n times
//   ^V (22) then
//     ^A (1) a          attribute a (its blink bit cleared)
//     ^B (2)            blink on
//     ^C ^D ^E ^F       cursor up, down, left, right by one
//     ^G (7)            clear to the end of the row
//     ^H (8) row col    cursor to row, column (from 1)
// The level 0+ codes (^V^I to ^V^N, ^V^Y) are passed over by their lengths, with a note;
// any other ^V code is drawn as text. ANSI sequences may stand beside the codes.

#include "artformats/decoded_art.hpp"
#include "artformats/file_parts.hpp"
#include "artformats/sauce_hints.hpp"

namespace artformats {

DecodedArt DecodeAvatar(Bytes file, const SauceHints& hints);

}  // namespace artformats
