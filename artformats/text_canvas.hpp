#pragma once
// The page that the stream formats (PCBoard, Avatar, Tundra) draw on: a cursor, a current
// attribute and rows of a fixed width that grow downwards as the cursor reaches them,
// within kMaxCells. It moves as a DOS console does: a glyph drawn in the last column moves
// the cursor at once to the start of the next row; the cursor never leaves the page's
// width; rows below the budget are not kept.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "artformats/decoded_art.hpp"

namespace artformats {

class TextCanvas {
 public:
  explicit TextCanvas(int width = 80);

  int Width() const { return width_; }
  int X() const { return x_; }  // 0-based
  int Y() const { return y_; }
  std::uint8_t Attribute() const { return attribute_; }
  void SetAttribute(std::uint8_t attribute) { attribute_ = attribute; }

  // Draws `character` at the cursor in the current attribute and moves on.
  void Draw(std::uint8_t character);
  void CarriageReturn() { x_ = 0; }
  void LineFeed() { MoveTo(x_, y_ + 1); }
  void Backspace() { x_ = x_ > 0 ? x_ - 1 : 0; }
  // To the next multiple of 8, at most the last column.
  void Tab();
  // Places the cursor (0-based), kept within the width and the budget's rows.
  void MoveTo(int x, int y);
  void MoveBy(int dx, int dy) { MoveTo(x_ + dx, y_ + dy); }
  // Blanks every row in the current attribute and homes the cursor; the page's height
  // starts again.
  void Clear();
  // Blanks from the cursor to the end of its row in the current attribute.
  void ClearToEndOfRow();

  // The page as decoded art: its height is the lowest row drawn or cleared into. Notes a
  // page cut at the budget.
  void Finish(DecodedArt& art);

 private:
  Cell* RowAt(int y);  // grows the page to row y; nullptr beyond the budget

  int width_;
  int max_rows_;
  int x_ = 0;
  int y_ = 0;
  int height_ = 0;  // rows drawn or cleared into
  std::uint8_t attribute_ = 0x07;
  bool cut_ = false;
  std::vector<Cell> cells_;
};

}  // namespace artformats
