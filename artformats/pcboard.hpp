#pragma once
// PCBoard (.PCB): text for the PCBoard bulletin board, 80 columns wide, with its codes:
// "@X" and two hex digits set the attribute (background first, as the attribute byte
// holds it), "@CLS@" clears the screen, "@POS:n@" moves the cursor to column n. Other
// @-codes stand for what the board fills in when it sends the file (the caller's name and
// the like) and are shown as written. ANSI sequences may stand beside the codes.

#include "artformats/decoded_art.hpp"
#include "artformats/file_parts.hpp"
#include "artformats/sauce_hints.hpp"

namespace artformats {

DecodedArt DecodePcBoard(Bytes file, const SauceHints& hints);

}  // namespace artformats
