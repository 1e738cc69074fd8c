#include "hosts/pixels/sixel_encoder.hpp"

#include <memory>
#include <stdexcept>

#include "hosts/pixels/sixel_library.hpp"
#include "hosts/pixels/sixel_scaling.hpp"

namespace pixels {

namespace {

struct DitherUnref {
  void operator()(sixel_dither_t* dither) const { Sixel().dither_unref(dither); }
};

void Check(SIXELSTATUS status, const char* what) {
  if (SIXEL_FAILED(status)) {
    throw std::runtime_error(std::string("pixels: libsixel could not ") + what);
  }
}

}  // namespace

// libsixel's output, which writes an image's body to `target`; held on the heap, so that
// the address libsixel calls back with stays as the encoder moves.
struct SixelEncoder::Libsixel {
  sixel_output_t* output = nullptr;
  std::string* target = nullptr;

  Libsixel() {
    Check(Sixel().output_new(&output, AppendTo, this, nullptr), "make an output");
    Sixel().output_set_skip_dcs_envelope(output, 1);
    Sixel().output_set_palette_type(output, SIXEL_PALETTETYPE_RGB);
    Sixel().output_set_encode_policy(output, SIXEL_ENCODEPOLICY_SIZE);
  }
  ~Libsixel() { Sixel().output_unref(output); }
  Libsixel(const Libsixel&) = delete;
  Libsixel& operator=(const Libsixel&) = delete;

  static int AppendTo(char* data, int size, void* self) {
    static_cast<Libsixel*>(self)->target->append(data, static_cast<std::size_t>(size));
    return 0;
  }
};

SixelEncoder::SixelEncoder() = default;
SixelEncoder::~SixelEncoder() = default;
SixelEncoder::SixelEncoder(SixelEncoder&&) noexcept = default;
SixelEncoder& SixelEncoder::operator=(SixelEncoder&&) noexcept = default;

// One image of the indexed rows, scaled by `scaling` (sixel_scaling.hpp): the introducer
// is ours (parameter 2 = 1, see the header); libsixel writes the body from `q` on.
void SixelEncoder::AppendImage(std::string& out, Scaling scaling) {
  if (!libsixel_) libsixel_ = std::make_unique<Libsixel>();
  sixel_dither_t* raw_dither = nullptr;
  Check(Sixel().dither_new(&raw_dither, indexed_.Colours(), nullptr), "make a palette");
  const std::unique_ptr<sixel_dither_t, DitherUnref> dither(raw_dither);
  Sixel().dither_set_palette(dither.get(), indexed_.palette.data());
  Sixel().dither_set_pixelformat(dither.get(), SIXEL_PIXELFORMAT_PAL8);
  Sixel().dither_set_diffusion_type(dither.get(), SIXEL_DIFFUSE_NONE);

  body_.clear();
  libsixel_->target = &body_;
  const SIXELSTATUS status = Sixel().encode(indexed_.indices.data(), indexed_.width,
                                            indexed_.height, 8, dither.get(), libsixel_->output);
  libsixel_->target = nullptr;
  Check(status, "encode an image");
  if (body_.empty() || body_.front() != 'q') {
    throw std::runtime_error("pixels: libsixel wrote an image without its body");
  }
  out += "\x1BP0;1;0";
  AppendScaledSixels(out, body_, scaling);
  out += "\x1B\\";
}

void SixelEncoder::AppendRows(std::string& out, const PictureView& picture, int scale,
                              PixelRows rows, const SixelGeometry& geometry) {
  const int cell_rows_down = geometry.cell_height_px > 0 ? rows.top / geometry.cell_height_px : 0;
  AppendCursorTo(out, {geometry.place.row + cell_rows_down, geometry.place.column});
  // libsixel's work goes with the pixels it is given: it encodes the rows unscaled where
  // they begin and end on a picture row, else scaled in height only, and its sixels are
  // then scaled the rest of the way, which shows the same pixels.
  if (rows.top % scale == 0 && rows.bottom % scale == 0) {
    IndexScaledRows(picture, {1, 1}, rows.top / scale, rows.bottom / scale, indexed_);
    AppendImage(out, {scale, scale});
  } else {
    IndexScaledRows(picture, {scale, 1}, rows.top, rows.bottom, indexed_);
    AppendImage(out, {1, scale});
  }
}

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

void SixelEncoder::AppendFrame(std::string& out, const PictureView& picture, int scale,
                               const SixelGeometry& geometry) {
  AppendRows(out, picture, scale, {0, picture.height * scale}, geometry);
}

void SixelEncoder::AppendBand(std::string& out, const PictureView& picture, int scale, RowBand band,
                              const SixelGeometry& geometry) {
  if (band.Empty()) return;
  if (band.top < 0 || band.bottom > picture.height) {
    throw std::invalid_argument("pixels: band outside the picture");
  }
  AppendRows(out, picture, scale,
             SixelBandRows(band, scale, picture.height, geometry.cell_height_px), geometry);
}

}  // namespace pixels
