#pragma once
// Decoded cells as an ANSI stream for the console: the left 80 columns of each row, its
// characters in their colours, CR LF after every row. Line wrap is turned off for the
// stream (ESC[?7l) so that a row of 80 cells does not wrap before its CR LF, and turned
// on again at its end, with the colour back at light grey on black.
//
// The console acts on seven byte values instead of drawing their glyphs (BEL 7, BS 8,
// TAB 9, LF 10, CR 13, 26 and ESC 27): a cell holding one of them is written as its
// nearest look-alike in code page 437 (LookAlike). Attribute bit 7 goes out as blink
// (SGR 5): whether it shows as blink or as a bright background is the screen's mode.

#include <cstdint>
#include <string>
#include <vector>

#include "artformats/decoded_art.hpp"

namespace artformats {

inline constexpr int kStreamColumns = 80;

std::string CellsToAnsiStream(const DecodedArt& art);
// The same stream as the bytes the console is given.
std::vector<std::uint8_t> CellsToAnsiBytes(const DecodedArt& art);

// The character written for `character`: itself, or for the seven bytes the console acts
// on, 7 bullet -> 0xF9 small bullet, 8 inverse bullet -> 0xDB full block, 9 ring -> 'o',
// 10 inverse ring -> 0xDB, 13 eighth note -> 0x0E double note, 26 right arrow -> 0x10
// right triangle, 27 left arrow -> 0x11 left triangle.
std::uint8_t LookAlike(std::uint8_t character);

}  // namespace artformats
