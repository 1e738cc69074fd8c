#include "artformats/cell_rows.hpp"

#include "artformats/file_parts.hpp"

#include <algorithm>
#include <string>

namespace artformats {

CellRows::CellRows(int width, std::size_t expected_cells)
    : width_(std::max(width, 1)),
      kept_width_(std::min(width_, kMaxWidth)),
      max_rows_(static_cast<int>(kMaxCells / static_cast<std::size_t>(kept_width_))) {
  cells_.reserve(std::min(expected_cells, kMaxCells));
}

void CellRows::PutAcrossRows(Cell cell, std::size_t count) {
  if (full_ && count > 0) cut_rows_ = true;
  while (count > 0 && !full_) {
    const int room = width_ - column_;
    const int taken =
        static_cast<int>(std::min<std::size_t>(count, static_cast<std::size_t>(room)));
    const int kept = std::max(0, std::min(column_ + taken, kept_width_) - column_);
    cells_.resize(cells_.size() + static_cast<std::size_t>(kept), cell);
    column_ += taken;
    count -= static_cast<std::size_t>(taken);
    if (column_ == width_) EndRow();
    if (full_ && count > 0) cut_rows_ = true;
  }
}

void CellRows::PutPairs(const std::uint8_t* pairs, std::size_t count) {
  if (full_ && count > 0) cut_rows_ = true;
  while (count > 0 && !full_) {
    const int room = width_ - column_;
    const int taken =
        static_cast<int>(std::min<std::size_t>(count, static_cast<std::size_t>(room)));
    const int kept = std::max(0, std::min(column_ + taken, kept_width_) - column_);
    const std::size_t at = cells_.size();
    cells_.resize(at + static_cast<std::size_t>(kept));
    for (int i = 0; i < kept; ++i) {
      cells_[at + static_cast<std::size_t>(i)] = Cell{pairs[2 * i], pairs[2 * i + 1]};
    }
    pairs += 2 * static_cast<std::size_t>(taken);
    column_ += taken;
    count -= static_cast<std::size_t>(taken);
    if (column_ == width_) EndRow();
    if (full_ && count > 0) cut_rows_ = true;
  }
}

void CellRows::PutCells(const Cell* cells, std::size_t count) {
  if (full_ && count > 0) cut_rows_ = true;
  while (count > 0 && !full_) {
    const int room = width_ - column_;
    const int taken =
        static_cast<int>(std::min<std::size_t>(count, static_cast<std::size_t>(room)));
    const int kept = std::max(0, std::min(column_ + taken, kept_width_) - column_);
    cells_.insert(cells_.end(), cells, cells + kept);
    cells += taken;
    column_ += taken;
    count -= static_cast<std::size_t>(taken);
    if (column_ == width_) EndRow();
    if (full_ && count > 0) cut_rows_ = true;
  }
}

void CellRows::PadRow() {
  if (column_ == 0 || full_) return;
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
  art.height = rows_;
  art.cells = std::move(cells_);
}

}  // namespace artformats
