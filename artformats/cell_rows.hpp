#pragma once
// Cells of a fixed-width piece, taken in reading order (row by row from the top left), as
// the binary formats store them. Keeps the left kMaxWidth columns and at most kMaxCells
// cells; Finish pads a last row that the file left short.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "artformats/decoded_art.hpp"

namespace artformats {

class CellRows {
 public:
  // `width` is the piece's own width (1..65535); `expected_cells` only sizes the store.
  CellRows(int width, std::size_t expected_cells);

  // Whether the budget is spent: further cells are dropped.
  bool Full() const { return full_; }
  // Whether another cell would be kept. Asked by a reader that holds more cells, so a
  // false answer counts as cells dropped.
  bool Accepts() {
    if (full_) cut_rows_ = true;
    return !full_;
  }
  // The next cell in reading order; `count` times the same cell.
  void Put(Cell cell) {
    if (full_ || column_ >= kept_width_) return Put(cell, 1);
    cells_.push_back(cell);
    if (++column_ == width_) EndRow();
  }
  void Put(Cell cell, std::size_t count) {
    // The common case, a short run inside the row's kept part, in line.
    if (!full_ && column_ < kept_width_ &&
        count < static_cast<std::size_t>(kept_width_ - column_)) {
      for (std::size_t i = 0; i < count; ++i) cells_.push_back(cell);
      column_ += static_cast<int>(count);
      return;
    }
    PutAcrossRows(cell, count);
  }
  // The next `count` cells, as they are.
  void PutCells(const Cell* cells, std::size_t count);
  // The next `count` cells from character and attribute pairs.
  void PutPairs(const std::uint8_t* pairs, std::size_t count);
  // Ends the current row where it is, as a compressed row that came out short.
  void PadRow();
  // Columns of the current row taken so far.
  int Column() const { return column_; }
  int Rows() const { return rows_; }

  // Moves the cells into `art` (width, height, cells), padding a started last row with
  // blank cells, and notes a cut width, a cut height or a short last row.
  void Finish(DecodedArt& art);

 private:
  void PutAcrossRows(Cell cell, std::size_t count);
  // How many of the next `count` cells one step takes (`taken`) and of those keeps
  // (`kept`): up to the budget's end when every column is kept, else to the row's end.
  void Step(std::size_t count, std::size_t& taken, std::size_t& kept) const;
  // Moves past `taken` cells of the rows, ending the rows they fill.
  void Advance(std::size_t taken);
  void EndRow();

  int width_;       // the piece's width
  int kept_width_;  // the columns kept
  int max_rows_;
  int column_ = 0;
  int rows_ = 0;  // rows begun and ended
  bool full_ = false;
  bool cut_rows_ = false;
  std::vector<Cell> cells_;
};

}  // namespace artformats
