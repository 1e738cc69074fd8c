#include "hosts/pixels/indexed_rows.hpp"

#include <algorithm>
#include <stdexcept>

#include "picture/indexed_colours.hpp"

namespace pixels {

void IndexScaledRows(const PictureView& picture, Scaling scaling, int top, int bottom,
                     IndexedRows& out) {
  if (!picture.Valid() || scaling.rows < 1 || scaling.columns < 1 || top < 0 ||
      bottom > picture.height * scaling.rows || bottom <= top) {
    throw std::invalid_argument("pixels: rows outside the picture");
  }
  out.width = picture.width * scaling.columns;
  out.height = bottom - top;
  out.indices.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  out.palette.clear();
  picture::ColourRegisters registers(out.palette);
  const auto in_row_bytes = static_cast<std::size_t>(picture.width) * 3;
  const auto out_width = static_cast<std::size_t>(out.width);
  int source_row = -1;
  for (int y = top; y < bottom; ++y) {
    auto* row = out.indices.data() + static_cast<std::size_t>(y - top) * out_width;
    if (y / scaling.rows == source_row) {
      // A scaled picture repeats each row `scaling.rows` times.
      std::copy_n(row - out_width, out_width, row);
      continue;
    }
    source_row = y / scaling.rows;
    const auto* source = picture.rgb.data() + static_cast<std::size_t>(source_row) * in_row_bytes;
    if (!picture::IndexPixels(source, static_cast<std::size_t>(picture.width), scaling.columns,
                              registers, row)) {
      throw std::invalid_argument("pixels: more than 256 colours in the rows");
    }
  }
}

}  // namespace pixels
