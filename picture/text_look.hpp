#pragma once
// Cells drawn in the look a piece set on the VGA (platform::Vga): characters 8 or 9 pixels
// wide, its loaded font (8 to 16 rows; with 512 glyphs attribute bit 3 picks the second
// set and the foreground has eight colours) or the VGA font, any number of columns. The
// plain path beside the rasteriser's fast one, which draws the screen in the VGA's own
// look (9x16, the ROM font, 80 columns) and stays the one used for it.

#include <cstddef>
#include <cstdint>
#include <span>

#include "picture/text_rasteriser.hpp"
#include "picture/vga_font.hpp"
#include "platform/vga.hpp"

namespace picture {

// The most pixels a picture of a whole piece has (32 MiB of colour numbers); the rows
// beyond are left out.
inline constexpr std::size_t kMaxPicturePixels = std::size_t{64} << 20;

// Whether the VGA is set to anything but its own look (8-pixel characters, a font).
bool HasOwnLook(const platform::Vga& vga);

// The cell's width and height in pixels as the VGA is set.
int CellWidthOf(const platform::Vga& vga);
int CellHeightOf(const platform::Vga& vga);

// Draws rows of `columns` cells (two bytes a cell, row after row) into `out`, within
// kMaxPicturePixels: `rows_kept` (when given) says how many rows were drawn.
void RasteriseLookCells(std::span<const std::uint8_t> cells, int columns, const platform::Vga& vga,
                        const VgaFont& font, const RasterOptions& options, ColourNumberImage& out,
                        std::size_t* rows_kept = nullptr);

// Draws text rows `first_row` .. `first_row + row_count - 1` of the screen into `out` as
// RasteriseRows does, in the VGA's look: `out` is 80 cells wide and 25 high of the look's
// size, sized first (its pixels then black) when it is not.
void RasteriseLookRows(const platform::ScreenBuffer& screen, const platform::Vga& vga,
                       const VgaFont& font, const RasterOptions& options, int first_row,
                       int row_count, RgbImage& out);

// Stretches the picture to `height` rows of pixels, each taken from the row above it that
// lies nearest: the CRT's 4:3 picture of 400 scan lines.
void StretchRows(ColourNumberImage& image, int height);
// The height a picture `width` pixels wide and `height` high takes on a 4:3 screen whose
// 400 scan lines it shares: `height` * (width * 3 / 4) / 400.
int LegacyAspectHeight(int width, int height);

}  // namespace picture
