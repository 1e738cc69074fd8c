#include "hosts/pixels/sixel_encoder.hpp"

#include <sixel.h>

#include <memory>
#include <stdexcept>

#include "hosts/pixels/indexed_rows.hpp"

namespace pixels {

namespace {

struct OutputUnref {
  void operator()(sixel_output_t* output) const { sixel_output_unref(output); }
};
struct DitherUnref {
  void operator()(sixel_dither_t* dither) const { sixel_dither_unref(dither); }
};

int AppendTo(char* data, int size, void* target) {
  static_cast<std::string*>(target)->append(data, static_cast<std::size_t>(size));
  return 0;
}

void Check(SIXELSTATUS status, const char* what) {
  if (SIXEL_FAILED(status)) {
    throw std::runtime_error(std::string("pixels: libsixel could not ") + what);
  }
}

// One image of the indexed rows: the introducer is ours (parameter 2 = 1, see the
// header); libsixel writes the body from `q` on.
void AppendImage(std::string& out, IndexedRows& rows) {
  std::string body;
  sixel_output_t* raw_output = nullptr;
  Check(sixel_output_new(&raw_output, AppendTo, &body, nullptr), "make an output");
  const std::unique_ptr<sixel_output_t, OutputUnref> output(raw_output);
  sixel_output_set_skip_dcs_envelope(output.get(), 1);
  sixel_output_set_palette_type(output.get(), SIXEL_PALETTETYPE_RGB);
  sixel_output_set_encode_policy(output.get(), SIXEL_ENCODEPOLICY_SIZE);

  sixel_dither_t* raw_dither = nullptr;
  Check(sixel_dither_new(&raw_dither, rows.Colours(), nullptr), "make a palette");
  const std::unique_ptr<sixel_dither_t, DitherUnref> dither(raw_dither);
  sixel_dither_set_palette(dither.get(), rows.palette.data());
  sixel_dither_set_pixelformat(dither.get(), SIXEL_PIXELFORMAT_PAL8);
  sixel_dither_set_diffusion_type(dither.get(), SIXEL_DIFFUSE_NONE);

  Check(sixel_encode(rows.indices.data(), rows.width, rows.height, 8, dither.get(), output.get()),
        "encode an image");
  if (body.empty() || body.front() != 'q') {
    throw std::runtime_error("pixels: libsixel wrote an image without its body");
  }
  out += "\x1BP0;1;0";
  out += body;
  out += "\x1B\\";
}

void AppendRows(std::string& out, const PictureView& picture, int scale, PixelRows rows,
                const SixelGeometry& geometry) {
  const int cell_rows_down = geometry.cell_height_px > 0 ? rows.top / geometry.cell_height_px : 0;
  AppendCursorTo(out, {geometry.place.row + cell_rows_down, geometry.place.column});
  IndexedRows indexed = IndexScaledRows(picture, scale, rows.top, rows.bottom);
  AppendImage(out, indexed);
}

}  // namespace

PixelRows SixelBandRows(RowBand band, int scale, int picture_height, int cell_height_px) {
  const int full = picture_height * scale;
  if (cell_height_px <= 0) return {0, full};
  const int top = band.top * scale / cell_height_px * cell_height_px;
  const int height = band.bottom * scale - top;
  const int whole_rows = (height + kSixelRowPixels - 1) / kSixelRowPixels * kSixelRowPixels;
  return {top, std::min(full, top + whole_rows)};
}

int SixelRowsNeeded(int height_px, int cell_height_px) {
  if (height_px < 1 || cell_height_px < 1) {
    throw std::invalid_argument("pixels: rows of a picture need its height and the cell's");
  }
  return (height_px + cell_height_px - 1) / cell_height_px + 1;
}

void AppendSixelFrame(std::string& out, const PictureView& picture, int scale,
                      const SixelGeometry& geometry) {
  AppendRows(out, picture, scale, {0, picture.height * scale}, geometry);
}

void AppendSixelBand(std::string& out, const PictureView& picture, int scale, RowBand band,
                     const SixelGeometry& geometry) {
  if (band.Empty()) return;
  if (band.top < 0 || band.bottom > picture.height) {
    throw std::invalid_argument("pixels: band outside the picture");
  }
  AppendRows(out, picture, scale,
             SixelBandRows(band, scale, picture.height, geometry.cell_height_px), geometry);
}

}  // namespace pixels
