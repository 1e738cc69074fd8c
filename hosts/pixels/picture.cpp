#include "hosts/pixels/picture.hpp"

#include <algorithm>
#include <stdexcept>

namespace pixels {

void ScaleRows(const PictureView& picture, int scale, RowBand band,
               std::vector<std::uint8_t>& out) {
  if (!picture.Valid() || scale < 1 || band.top < 0 || band.bottom > picture.height ||
      band.Empty()) {
    throw std::invalid_argument("pixels: band outside the picture");
  }
  const auto in_row_bytes = static_cast<std::size_t>(picture.width) * 3;
  const auto out_row_bytes = in_row_bytes * static_cast<std::size_t>(scale);
  const auto rows = static_cast<std::size_t>(band.bottom - band.top);
  out.resize(out_row_bytes * rows * static_cast<std::size_t>(scale));
  auto* target = out.data();
  for (int y = band.top; y < band.bottom; ++y) {
    const auto* source = picture.rgb.data() + static_cast<std::size_t>(y) * in_row_bytes;
    auto* first_copy = target;
    if (scale == 1) {
      target = std::copy_n(source, in_row_bytes, target);
      continue;
    }
    // Byte stores: a copy call for each three bytes was most of a band's scaling.
    for (int x = 0; x < picture.width; ++x, source += 3) {
      for (int repeat = 0; repeat < scale; ++repeat, target += 3) {
        target[0] = source[0];
        target[1] = source[1];
        target[2] = source[2];
      }
    }
    // The further rows of a scaled row repeat the first.
    for (int repeat = 1; repeat < scale; ++repeat) {
      target = std::copy_n(first_copy, out_row_bytes, target);
    }
  }
}

void AppendCursorTo(std::string& out, CellPlace place) {
  out += "\x1B[";
  out += std::to_string(place.row + 1);
  out += ';';
  out += std::to_string(place.column + 1);
  out += 'H';
}

}  // namespace pixels
