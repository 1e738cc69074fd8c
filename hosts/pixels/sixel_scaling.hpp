#pragma once
// A sixel image scaled by rewriting its body, so that an encoder works on the picture at
// a smaller size and its pixels arrive as an image encoded at the larger size would show
// them (each pixel a block of `columns` x `rows`).
// - Wider: each sixel (a column of six pixels) is drawn `columns` times where it stood:
//   repeats (`!n`) take n * columns, and a run of plain sixels becomes one repeat.
// - Taller: each sixel row is drawn `rows` times, each time with the sixels that its
//   rows of the taller picture take (at 2: pixels 0-2 of the row, each twice, then 3-5);
//   only as many as the image's height needs. Colour definitions go once, colour
//   selections and carriage returns (`$`) with every row drawn.
// - The raster attributes' width and height are multiplied.

#include <string>
#include <string_view>

#include "hosts/pixels/picture.hpp"

namespace pixels {

// `body` (from its `q` to before the terminator, with raster attributes) scaled, appended
// to `out`. Throws std::invalid_argument for a body that is no such sixel body.
void AppendScaledSixels(std::string& out, std::string_view body, Scaling scaling);

}  // namespace pixels
