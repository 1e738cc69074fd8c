#pragma once
// One art file of --show drawn as a viewer that knows the scene's formats and SAUCE draws
// it: ANSI through the console; binary text, XBin, PCBoard, Avatar, Artworx, iCE Draw and
// Tundra decoded and their cells placed straight into the screen buffer, so that every
// glyph is exact (also the seven the console acts on). What the piece's SAUCE or format
// asks for is set on the VGA for it: bright backgrounds for iCE colours, 8-pixel letters,
// its font and its palette.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "artformats/art_piece.hpp"
#include "madepack/console_content.hpp"
#include "platform/dos_directory.hpp"
#include "platform/pack_drive.hpp"
#include "platform/pc.hpp"
#include "platform/vga.hpp"

namespace zarne_main {

// The most of a file in a decoded format that is read: its cells are within the
// decoders' budget long before.
inline constexpr std::size_t kMaxDecodedFileBytes = std::size_t{64} << 20;

// The entry of `drive` named `name`: its DOS name in any case, else its own name exactly.
const platform::DriveEntry* FindEntry(platform::PackDrive& drive, const std::string& name);

// Sets the VGA, from the text mode's defaults, to what the piece asks for.
void SetPieceLook(platform::Vga& vga, const artformats::ArtPiece& piece);

// The decoded piece's cells in the screen's layout, `columns` wide (its left ones; a
// narrower piece's rows filled with blanks in `blank_attribute`).
std::vector<std::uint8_t> PieceCellBytes(const artformats::DecodedArt& art, int columns,
                                         std::uint8_t blank_attribute);

// Draws `file`, named `name` (its extension can name its format); what is wrong with it
// goes to `notes`. A run-time error when it can't be read.
void ShowPiece(platform::Pc& pc, const platform::HostEntry& file, const std::string& name,
               madepack::ConversionNotes& notes);

}  // namespace zarne_main
