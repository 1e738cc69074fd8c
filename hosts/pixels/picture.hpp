#pragma once
// The picture a pixel display sends: the VGA screen as row-major RGB, three bytes a pixel,
// at scale 1 (720x400), and the rows of it that changed since the last frame sent. The
// encoders scale it by a whole factor as they send it.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pixels {

struct PictureView {
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> rgb;  // width * height * 3 bytes

  bool Valid() const {
    return width > 0 && height > 0 &&
           rgb.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
  }
};

// Picture rows [top, bottom) at scale 1.
struct RowBand {
  int top = 0;
  int bottom = 0;

  bool Empty() const { return bottom <= top; }
  friend bool operator==(const RowBand&, const RowBand&) = default;
};

// How a picture is scaled: each row `rows` times, each pixel of a row `columns` times.
struct Scaling {
  int rows = 1;
  int columns = 1;
};

// The top left cell of the picture on the terminal, counted from 0.
struct CellPlace {
  int row = 0;
  int column = 0;
};

// The rows [band.top, band.bottom) of `picture` scaled by `scale` in both directions, as
// row-major RGB of width picture.width * scale, into `out` (its room kept from call to
// call). The band must lie inside the picture.
void ScaleRows(const PictureView& picture, int scale, RowBand band, std::vector<std::uint8_t>& out);

// The cursor moved to `place` (CUP counts from 1).
void AppendCursorTo(std::string& out, CellPlace place);

}  // namespace pixels
