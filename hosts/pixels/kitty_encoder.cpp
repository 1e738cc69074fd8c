#include "hosts/pixels/kitty_encoder.hpp"

#include <zlib.h>

#include <stdexcept>
#include <vector>

#include "hosts/pixels/base64.hpp"

namespace pixels {

namespace {

constexpr std::string_view kStart = "\x1B_G";
constexpr std::string_view kEnd = "\x1B\\";

std::vector<std::uint8_t> Deflate(std::span<const std::uint8_t> bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<std::uint8_t> out(size);
  // Level 1: the picture's long runs of one colour pack well even so, and a frame must go
  // out in a fraction of a news step.
  if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), 1) != Z_OK) {
    throw std::runtime_error("pixels: zlib could not compress a frame");
  }
  out.resize(size);
  return out;
}

std::string Key(char key, long long value) {
  return std::string(1, key) + '=' + std::to_string(value);
}

}  // namespace

void KittyEncoder::AppendCommand(std::string& out, const std::string& control,
                                 std::span<const std::uint8_t> data) const {
  std::vector<std::uint8_t> packed;
  if (options_.compress) {
    packed = Deflate(data);
    data = packed;
  }
  std::string encoded;
  AppendBase64(encoded, data);
  std::size_t offset = 0;
  bool first = true;
  do {
    const std::size_t length = std::min(kKittyChunkBytes, encoded.size() - offset);
    const bool more = offset + length < encoded.size();
    out += kStart;
    if (first) {
      out += control;
      if (options_.compress) out += ",o=z";
    } else {
      // Further chunks carry m alone, and q, which kitty reads from every chunk; an action
      // key on them (even the same a=f) makes kitty drop a frame edit.
      out += "q=2";
    }
    out += more ? ",m=1;" : ",m=0;";
    out.append(encoded, offset, length);
    out += kEnd;
    offset += length;
    first = false;
  } while (offset < encoded.size());
}

void KittyEncoder::AppendFrame(std::string& out, const PictureView& picture, int scale,
                               CellPlace place) {
  const auto rgb = ScaledRows(picture, scale, {0, picture.height});
  const int width = picture.width * scale;
  const int height = picture.height * scale;
  // A transmission under an id in use would leave the terminal to decide what happens to
  // the old placement; deleting first makes it one image, one placement everywhere.
  if (sent_) AppendDelete(out);
  AppendCursorTo(out, place);
  const std::string control = "a=T,f=24,t=d,q=2,C=1,p=1," + Key('i', options_.image_id) + ',' +
                              Key('s', width) + ',' + Key('v', height);
  AppendCommand(out, control, rgb);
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
  const auto rgb = ScaledRows(picture, scale, band);
  // X=1: the band's pixels replace the frame's instead of being blended onto them.
  const std::string control = "a=f,r=1,X=1,f=24,t=d,q=2," + Key('i', options_.image_id) + ",x=0," +
                              Key('y', band.top * scale) + ',' + Key('s', picture.width * scale) +
                              ',' + Key('v', (band.bottom - band.top) * scale);
  AppendCommand(out, control, rgb);
}

void KittyEncoder::AppendDelete(std::string& out) const {
  out += kStart;
  out += "a=d,d=I,q=2," + Key('i', options_.image_id);
  out += kEnd;
}

}  // namespace pixels
