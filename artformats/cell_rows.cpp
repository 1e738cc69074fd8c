/*
 * Lays a run of cells out in rows of a fixed width while holding to a limit on columns and on
 * cells. The bulk writers share one loop: Step says how many cells to take and how many of those
 * to store, the cells are stored, and Advance moves the position. Between calls column_ stays
 * below width_, and full_ is set once the last allowed row ends. Finish hands the store over, so
 * it comes last.
 */
#include "artformats/cell_rows.hpp"

#include "artformats/file_parts.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace artformats {

CellRows::CellRows(int width, std::size_t expected_cells)
    : width_(std::max(width, 1)),
      kept_width_(std::min(width_, kMaxWidth)),
      max_rows_(static_cast<int>(kMaxCells / static_cast<std::size_t>(kept_width_))) {
  cells_.reserve(std::min(expected_cells, kMaxCells));
}

void CellRows::Step(std::size_t count, std::size_t& taken, std::size_t& kept) const {
  const auto column = static_cast<std::size_t>(column_);
  const auto width = static_cast<std::size_t>(width_);
  if (kept_width_ == width_) {
    // With no columns to drop, one step may span many rows, up to the end of the last allowed one.
    taken = std::min(count, static_cast<std::size_t>(max_rows_ - rows_) * width - column);
    kept = taken;
    return;
  }
  taken = std::min(count, width - column);
  const auto kept_width = static_cast<std::size_t>(kept_width_);
  // If 80 of 100 columns are kept, 50 cells from column 70 give 30 taken and 10 kept; the other 20
  // wait for the next row.
  kept = column < kept_width ? std::min(taken, kept_width - column) : 0;
}

void CellRows::Advance(std::size_t taken) {
  const std::size_t at = static_cast<std::size_t>(column_) + taken;
  const auto width = static_cast<std::size_t>(width_);
  if (at < width) {
    column_ = static_cast<int>(at);
    return;
  }
  // EndRow counts the last finished row, hence the - 1. At width 80, 100 cells from column 70
  // reach 170: two rows end and the column becomes 10.
  rows_ += static_cast<int>(at / width) - 1;
  EndRow();
  column_ = static_cast<int>(at % width);  // 0 when the budget is spent
}

void CellRows::PutAcrossRows(Cell cell, std::size_t count) {
  if (full_ && count > 0) cut_rows_ = true;
  while (count > 0 && !full_) {
    std::size_t taken = 0;
    std::size_t kept = 0;
    Step(count, taken, kept);
    cells_.insert(cells_.end(), kept, cell);
    Advance(taken);
    count -= taken;
    // Set only when cells are left over, so a piece that exactly fills the budget is not noted as
    // cut.
    if (full_ && count > 0) cut_rows_ = true;
  }
}

void CellRows::PutPairs(const std::uint8_t* pairs, std::size_t count) {
  if (full_ && count > 0) cut_rows_ = true;
  while (count > 0 && !full_) {
    std::size_t taken = 0;
    std::size_t kept = 0;
    Step(count, taken, kept);
    // A cell is its character byte then its attribute byte, as a pair lies in the file:
    // the pairs are copied as bytes into a few cells at hand, which the store takes as
    // one block, so that its room is never filled first.
    std::array<Cell, 512> staged;
    for (std::size_t done = 0; done < kept; done += staged.size()) {
      // 1200 kept cells go in blocks of 512, 512 and 176. The copy relies on a Cell being exactly
      // two bytes.
      const std::size_t n = std::min(staged.size(), kept - done);
      std::memcpy(staged.data(), pairs + 2 * done, n * sizeof(Cell));
      cells_.insert(cells_.end(), staged.begin(), staged.begin() + static_cast<std::ptrdiff_t>(n));
    }
    // Moves by `taken`, not `kept`, so the pairs of dropped columns are skipped in the input as
    // well.
    pairs += 2 * taken;
    Advance(taken);
    count -= taken;
    if (full_ && count > 0) cut_rows_ = true;
  }
}

void CellRows::PutCells(const Cell* cells, std::size_t count) {
  if (full_ && count > 0) cut_rows_ = true;
  while (count > 0 && !full_) {
    std::size_t taken = 0;
    std::size_t kept = 0;
    Step(count, taken, kept);
    cells_.insert(cells_.end(), cells, cells + kept);
    cells += taken;
    Advance(taken);
    count -= taken;
    if (full_ && count > 0) cut_rows_ = true;
  }
}

void CellRows::PadRow() {
  // At column 0 the row before has just ended, and padding would add an empty row.
  if (column_ == 0 || full_) return;
  // Past the kept columns nothing is missing from the store, so only the row's end is counted.
  const int kept = std::max(0, kept_width_ - column_);
  cells_.insert(cells_.end(), static_cast<std::size_t>(kept), kBlankCell);
  EndRow();
}

void CellRows::EndRow() {
  column_ = 0;
  ++rows_;
  full_ = rows_ == max_rows_;
}

void CellRows::Finish(DecodedArt& art) {
  if (column_ > 0) {
    // Written before PadRow, which sets column_ back to 0.
    art.notes.push_back("the last row holds " + std::to_string(column_) + " of " +
                        CountOf(width_, "cell") + "; the rest is blank");
    PadRow();
  }
  if (kept_width_ < width_) {
    art.notes.push_back("the piece is " + std::to_string(width_) + " columns wide; the left " +
                        std::to_string(kept_width_) + " are kept");
  }
  if (cut_rows_) {
    art.notes.push_back("the piece is cut after " + std::to_string(rows_) +
                        " rows, the most cells kept");
  }
  art.width = kept_width_;
  // Read after the padding, so a short last row is counted and the store holds width times height
  // cells.
  art.height = rows_;
  art.cells = std::move(cells_);
}

}  // namespace artformats
