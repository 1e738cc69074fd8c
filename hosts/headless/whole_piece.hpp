#pragma once
// A whole piece as rows of cells: the rows kept above the screen (oldest first) and the
// screen's rows, up to the last one written: the rows drawn since the screen was last
// cleared, for a picture of the piece from its first row to its last.

#include <cstdint>
#include <span>
#include <vector>

#include "picture/text_rasteriser.hpp"
#include "platform/kept_rows.hpp"
#include "platform/pc.hpp"

namespace headless {

// Whether a row of cells shows nothing but the black background: blanks (0, space, 255)
// whose background is colour 0 (with bit 7 a background bit in the bright mode).
bool RowLooksBlank(std::span<const std::uint8_t> row, picture::BlinkMode blink);

// Whether a row of cells holds only blanks, in any colours.
bool RowHoldsOnlyBlanks(std::span<const std::uint8_t> row);

// The cells of the piece in the screen's layout, at least one row. Trailing rows that
// show nothing are left out, and so are rows of blanks from the cursor's row down.
std::vector<std::uint8_t> WholePieceCells(const platform::Pc& pc, picture::BlinkMode blink);
// The same from a console's parts: its kept rows, the screen's cells and the cursor's row
// (1..25).
std::vector<std::uint8_t> WholePieceCells(const platform::KeptRows& kept,
                                          std::span<const std::uint8_t> screen_cells,
                                          int cursor_row, picture::BlinkMode blink);

}  // namespace headless
