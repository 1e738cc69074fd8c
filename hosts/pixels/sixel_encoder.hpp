#pragma once
// The picture in sixel graphics, encoded by libsixel from palette indices: each image
// defines exactly the colours of its rows (at most 256), so no pixel is dithered or
// merged with another colour. Sixel colour registers carry percentages, so a component
// arrives as the nearest of 101 levels: round(value * 100 / 255).
//
// A band is drawn as its own image at its place. Sixel draws from the cursor's cell, so a
// band starts on a terminal cell row; it is drawn in whole sixel rows of 6 pixels (the
// last one short only at the picture's bottom), so that no terminal pads a sixel row past
// the band. Parameter 2 of the introducer is 1: pixels an image leaves unset keep what is
// beneath, so even a short last sixel row covers nothing below the picture.

#include <memory>
#include <string>

#include "hosts/pixels/indexed_rows.hpp"
#include "hosts/pixels/picture.hpp"

namespace pixels {

inline constexpr int kSixelRowPixels = 6;

// Where the picture lies: its top left cell, and the height of a terminal cell in pixels
// (0 when the terminal doesn't say, and then a band is the whole picture).
struct SixelGeometry {
  CellPlace place;
  int cell_height_px = 0;
};

// Rows of the scaled picture, in scaled pixels.
struct PixelRows {
  int top = 0;
  int bottom = 0;
  friend bool operator==(const PixelRows&, const PixelRows&) = default;
};

// The rows a band of the picture is drawn as: from the cell row the band's first row lies
// in, in whole sixel rows down to past its last, at most to the picture's bottom.
PixelRows SixelBandRows(RowBand band, int scale, int picture_height, int cell_height_px);

// The terminal rows a picture `height_px` scaled pixels tall takes from its top row on: the
// rows it covers and one more, because a sixel terminal (xterm) puts the cursor on the
// line under an image and scrolls the screen up when that line is missing, which moves
// the picture away from the place its bands are drawn at. `cell_height_px` must be known.
int SixelRowsNeeded(int height_px, int cell_height_px);

// Whether libsixel, which the encoder loads with dlopen at its first image
// (hosts/pixels/sixel_library.hpp), can be loaded: it is, when it can.
bool SixelLoads();

// The encoder keeps libsixel's output, the indexed rows and libsixel's body from image to
// image, so that a news step allocates nothing of its own.
class SixelEncoder {
 public:
  SixelEncoder();
  ~SixelEncoder();
  SixelEncoder(SixelEncoder&&) noexcept;
  SixelEncoder& operator=(SixelEncoder&&) noexcept;

  // The whole picture as one image at geometry.place.
  void AppendFrame(std::string& out, const PictureView& picture, int scale,
                   const SixelGeometry& geometry);

  // The band's rows (widened by SixelBandRows) as an image drawn at their place. An empty
  // band sends nothing.
  void AppendBand(std::string& out, const PictureView& picture, int scale, RowBand band,
                  const SixelGeometry& geometry);

 private:
  struct Libsixel;
  void AppendRows(std::string& out, const PictureView& picture, int scale, PixelRows rows,
                  const SixelGeometry& geometry);
  void AppendImage(std::string& out, Scaling scaling);

  std::unique_ptr<Libsixel> libsixel_;  // made at the first image
  IndexedRows indexed_;
  std::string body_;  // libsixel's body of the image, before scaling
};

}  // namespace pixels
