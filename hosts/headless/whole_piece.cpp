#include "hosts/headless/whole_piece.hpp"

#include <algorithm>

namespace headless {

bool RowLooksBlank(std::span<const std::uint8_t> row, picture::BlinkMode blink) {
  const std::uint8_t background_bits = blink == picture::BlinkMode::kBright ? 0xF0 : 0x70;
  for (std::size_t i = 0; i + 1 < row.size(); i += 2) {
    if ((row[i + 1] & background_bits) != 0) return false;
  }
  return RowHoldsOnlyBlanks(row);
}

bool RowHoldsOnlyBlanks(std::span<const std::uint8_t> row) {
  for (std::size_t i = 0; i < row.size(); i += 2) {
    if (row[i] != 0 && row[i] != ' ' && row[i] != 0xFF) return false;
  }
  return true;
}

std::vector<std::uint8_t> WholePieceCells(const platform::Pc& pc, picture::BlinkMode blink) {
  return WholePieceCells(pc.Console().Kept(), pc.Screen().Bytes(), pc.Console().Cursor().y, blink);
}

std::vector<std::uint8_t> WholePieceCells(const platform::KeptRows& kept,
                                          std::span<const std::uint8_t> screen_cells,
                                          int cursor_row, picture::BlinkMode blink) {
  const std::size_t total = kept.Count() + static_cast<std::size_t>(platform::kRows);
  const auto row_at = [&](std::size_t index) {
    return index < kept.Count() ? std::span<const std::uint8_t>(kept.Row(index))
                                : screen_cells.subspan((index - kept.Count()) * platform::kRowBytes,
                                                       platform::kRowBytes);
  };
  // From the cursor's row down, a row of blanks in any colour is one nothing was drawn on
  // yet: the blank row that a scroll brings in takes the colour in force.
  const std::size_t cursor_index = kept.Count() + static_cast<std::size_t>(cursor_row - 1);
  const auto unwritten = [&](std::size_t index) {
    const auto row = row_at(index);
    return RowLooksBlank(row, blink) || (index >= cursor_index && RowHoldsOnlyBlanks(row));
  };
  std::size_t rows = total;
  while (rows > 1 && unwritten(rows - 1)) --rows;
  std::vector<std::uint8_t> cells;
  cells.reserve(rows * platform::kRowBytes);
  for (std::size_t index = 0; index < rows; ++index) {
    const auto row = row_at(index);
    cells.insert(cells.end(), row.begin(), row.end());
  }
  return cells;
}

}  // namespace headless
