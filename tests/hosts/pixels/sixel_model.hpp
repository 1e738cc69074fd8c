#pragma once
// A strict model of a sixel terminal's screen, as a VT340-like device with private colour
// registers draws DECSIXEL images: the cursor's cell (CUP) places an image, the introducer's
// parameter 2 says whether unset pixels keep what is beneath (1) or take register 0, the
// raster attributes give the pixel aspect and size, `#` defines (RGB percentages) or
// selects a register, `!` repeats, `$` returns to the image's left edge, `-` moves down
// one sixel row of 6 pixels; an erase of the display (ED 2) clears the pictures, as
// xterm's does. The screen holds each pixel's colour as the wire carries it:
// percentages 0-100. Anything else on the wire, a pixel drawn past the declared size or off
// the screen, a register used before its definition, throws std::runtime_error.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pixels_test {

using Percent = std::array<std::uint8_t, 3>;
// What the screen holds where no image drew: no percentage is 255.
inline constexpr Percent kNeverDrawn{255, 255, 255};

struct SixelImageFacts {
  int top_px = 0;  // screen pixel row of its top
  int left_px = 0;
  int width = 0;  // the raster attributes' size
  int height = 0;
  int registers = 0;  // colour registers it defined
};

class SixelModel {
 public:
  SixelModel(int width_px, int height_px, int cell_width_px, int cell_height_px);

  void Feed(std::string_view bytes);

  Percent At(int x, int y) const { return screen_[static_cast<std::size_t>(y * width_ + x)]; }
  const std::vector<SixelImageFacts>& Images() const { return images_; }

 private:
  void Image(std::string_view parameters, std::string_view body);

  int width_;
  int height_;
  int cell_width_;
  int cell_height_;
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  std::vector<Percent> screen_;
  std::vector<SixelImageFacts> images_;
};

}  // namespace pixels_test
