/*
 * Keeps a page of cells in one flat, row-by-row array that grows as rows are drawn or cleared
 * into. Draw and ClearToEndOfRow reach their cells through RowAt, which extends the array and the
 * height or, past the budget, marks the page as cut. Finish moves the cells out, so it has to come
 * last.
 */
#include "artformats/text_canvas.hpp"

#include <algorithm>
#include <string>

namespace artformats {

TextCanvas::TextCanvas(int width)
    : width_(std::clamp(width, 1, kMaxWidth)),
      max_rows_(static_cast<int>(kMaxCells / static_cast<std::size_t>(width_))) {}

// The pointer holds only until the array next grows, as a resize may move the cells.
Cell* TextCanvas::RowAt(int y) {
  if (y >= max_rows_) {
    cut_ = true;
    return nullptr;
  }
  const std::size_t end = static_cast<std::size_t>(y + 1) * static_cast<std::size_t>(width_);
  if (cells_.size() < end) cells_.resize(end, kBlankCell);
  height_ = std::max(height_, y + 1);
  return cells_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
}

void TextCanvas::Draw(std::uint8_t character) {
  if (Cell* row = RowAt(y_)) row[x_] = Cell{character, attribute_};
  if (++x_ == width_) {
    x_ = 0;
    MoveTo(0, y_ + 1);
  }
}

// Column 5 goes to 8; from 79 on an 80-column page the next stop, 80, is held at 79.
void TextCanvas::Tab() { x_ = std::min((x_ / 8 + 1) * 8, width_ - 1); }

void TextCanvas::MoveTo(int x, int y) {
  x_ = std::clamp(x, 0, width_ - 1);
  y_ = std::clamp(y, 0, max_rows_);  // one past the budget: drawing there is dropped
}

void TextCanvas::Clear() {
  cells_.clear();
  height_ = 0;
  x_ = 0;
  y_ = 0;
  // With a black background the page stays empty: 0x07 keeps no rows, 0x1F fills up to 25.
  if ((attribute_ & 0xF0) != 0) {
    // A clear in a colour shows on the whole screen: the first screen's rows take it.
    const int rows = std::min(25, max_rows_);
    cells_.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(width_),
                  Cell{' ', attribute_});
    height_ = rows;
  }
}

void TextCanvas::ClearToEndOfRow() {
  if (Cell* row = RowAt(y_)) std::fill(row + x_, row + width_, Cell{' ', attribute_});
}

void TextCanvas::Finish(DecodedArt& art) {
  if (cut_) {
    art.notes.push_back("the piece is cut after " + std::to_string(max_rows_) +
                        " rows, the most cells kept");
  }
  cells_.resize(static_cast<std::size_t>(height_) * static_cast<std::size_t>(width_), kBlankCell);
  art.width = width_;
  art.height = height_;
  art.cells = std::move(cells_);
}

}  // namespace artformats
