#pragma once
// Rows of the picture as palette indices (picture/indexed_colours): every colour of the
// rows gets a register of its own, so that a paletted encoding shows the pixels without
// dithering or merging.

#include <array>
#include <cstdint>
#include <vector>

#include "hosts/pixels/picture.hpp"

namespace pixels {

struct IndexedRows {
  int width = 0;                      // scaled pixels
  int height = 0;                     // scaled pixels
  std::vector<std::uint8_t> indices;  // width * height, row-major
  std::vector<std::uint8_t> palette;  // three bytes (RGB) a register, in first-seen order
  int Colours() const { return static_cast<int>(palette.size() / 3); }
};

// Rows [top, bottom) of the picture scaled by `scaling`, counted in scaled rows, into `out`
// (its room kept from call to call). Throws std::invalid_argument when the rows lie
// outside the scaled picture or hold more than picture::kMaxPaletteColours colours.
void IndexScaledRows(const PictureView& picture, Scaling scaling, int top, int bottom,
                     IndexedRows& out);

}  // namespace pixels
