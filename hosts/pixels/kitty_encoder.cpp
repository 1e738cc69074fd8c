#include "hosts/pixels/kitty_encoder.hpp"

#include <stdexcept>
#include <vector>

#include "hosts/pixels/base64.hpp"
#include "picture/row_deflate.hpp"

namespace pixels {

namespace {

constexpr std::string_view kStart = "\x1B_G";
constexpr std::string_view kEnd = "\x1B\\";

std::string Key(char key, long long value) {
  return std::string(1, key) + '=' + std::to_string(value);
}

}  // namespace

void KittyEncoder::AppendCommand(std::string& out, const std::string& control,
                                 std::span<const std::uint8_t> data, std::size_t row_bytes) {
  if (options_.compress) {
    packed_.clear();
    picture::AppendZlibStream(packed_, data, {row_bytes, 3});
    data = packed_;
  }
  // Each chunk's base64 goes straight into `out`: 4096 characters are 3072 bytes.
  constexpr std::size_t kChunkData = kKittyChunkBytes / 4 * 3;
  std::size_t offset = 0;
  do {
    const std::size_t length = std::min(kChunkData, data.size() - offset);
    const bool more = offset + length < data.size();
    out += kStart;
    if (offset == 0) {
      out += control;
      if (options_.compress) out += ",o=z";
    } else {
      // Further chunks carry m alone, and q, which kitty reads from every chunk; an action
      // key on them (even the same a=f) makes kitty drop a frame edit.
      out += "q=2";
    }
    out += more ? ",m=1;" : ",m=0;";
    AppendBase64(out, data.subspan(offset, length));
    out += kEnd;
    offset += length;
  } while (offset < data.size());
}

void KittyEncoder::AppendFrame(std::string& out, const PictureView& picture, int scale,
                               CellPlace place) {
  ScaleRows(picture, scale, {0, picture.height}, scaled_);
  const int width = picture.width * scale;
  const int height = picture.height * scale;
  // A transmission under an id in use would leave the terminal to decide what happens to
  // the old placement; deleting first makes it one image, one placement everywhere.
  if (sent_) AppendDelete(out);
  AppendCursorTo(out, place);
  const std::string control = "a=T,f=24,t=d,q=2,C=1,p=1," + Key('i', options_.image_id) + ',' +
                              Key('s', width) + ',' + Key('v', height);
  AppendCommand(out, control, scaled_, static_cast<std::size_t>(width) * 3);
  sent_ = Sent{picture.width, picture.height, scale, place};
}

void KittyEncoder::AppendBand(std::string& out, const PictureView& picture, int scale,
                              RowBand band) {
  if (band.Empty()) return;
  if (!sent_ || sent_->width != picture.width || sent_->height != picture.height ||
      sent_->scale != scale) {
    throw std::logic_error("pixels: a kitty band needs the frame it edits sent first");
  }
  if (options_.band_method == KittyBandMethod::kWholeFrame) {
    AppendFrame(out, picture, scale, sent_->place);
    return;
  }
  ScaleRows(picture, scale, band, scaled_);
  // X=1: the band's pixels replace the frame's instead of being blended onto them.
  const std::string control = "a=f,r=1,X=1,f=24,t=d,q=2," + Key('i', options_.image_id) + ",x=0," +
                              Key('y', band.top * scale) + ',' + Key('s', picture.width * scale) +
                              ',' + Key('v', (band.bottom - band.top) * scale);
  AppendCommand(out, control, scaled_, static_cast<std::size_t>(picture.width * scale) * 3);
}

void KittyEncoder::AppendDelete(std::string& out) const {
  out += kStart;
  out += "a=d,d=I,q=2," + Key('i', options_.image_id);
  out += kEnd;
}

}  // namespace pixels
