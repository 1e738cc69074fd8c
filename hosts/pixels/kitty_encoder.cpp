#include "hosts/pixels/kitty_encoder.hpp"

#include <zlib.h>

#include <stdexcept>
#include <vector>

#include "hosts/pixels/adler32.hpp"
#include "hosts/pixels/base64.hpp"

namespace pixels {

namespace {

constexpr std::string_view kStart = "\x1B_G";
constexpr std::string_view kEnd = "\x1B\\";

// The pixels as a zlib stream of level 1 (the header compress2 writes for it, raw deflate,
// the Adler-32 of the pixels), with the checksum taken once for each run of `repeats` equal
// rows of `row_bytes` and combined for the copies: a scaled picture repeats each row
// `scale` times, and zlib's checksum, a byte at a time over every copy, was a good part of
// a band's time.
// Level 1: the picture's long runs of one colour pack well even so, and a frame must go out
// in a fraction of a news step.
std::vector<std::uint8_t> Deflate(std::span<const std::uint8_t> bytes, std::size_t row_bytes,
                                  int repeats) {
  z_stream stream{};
  if (deflateInit2(&stream, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("pixels: zlib could not start compressing a frame");
  }
  const uLong bound = deflateBound(&stream, static_cast<uLong>(bytes.size()));
  std::vector<std::uint8_t> out(2 + bound + 4);
  out[0] = 0x78;  // deflate, a 32 KiB window
  out[1] = 0x01;  // the fastest levels; with 0x78 a multiple of 31
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data() + 2;
  stream.avail_out = static_cast<uInt>(bound);
  const int result = deflate(&stream, Z_FINISH);
  const std::size_t packed = stream.total_out;
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("pixels: zlib could not compress a frame");
  uLong checksum = adler32(0, nullptr, 0);
  const std::size_t run_bytes = row_bytes * static_cast<std::size_t>(repeats);
  if (run_bytes == 0 || bytes.size() % run_bytes != 0) {
    checksum = Adler32(static_cast<std::uint32_t>(checksum), bytes);
  } else {
    for (std::size_t at = 0; at < bytes.size(); at += run_bytes) {
      const uLong row = Adler32(1, bytes.subspan(at, row_bytes));
      for (int copy = 0; copy < repeats; ++copy) {
        checksum = adler32_combine(checksum, row, static_cast<z_off_t>(row_bytes));
      }
    }
  }
  out.resize(2 + packed + 4);
  for (int i = 0; i < 4; ++i) {
    out[2 + packed + static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(checksum >> (24 - 8 * i));
  }
  return out;
}

std::string Key(char key, long long value) {
  return std::string(1, key) + '=' + std::to_string(value);
}

}  // namespace

void KittyEncoder::AppendCommand(std::string& out, const std::string& control,
                                 std::span<const std::uint8_t> data, std::size_t row_bytes,
                                 int repeats) const {
  std::vector<std::uint8_t> packed;
  if (options_.compress) {
    packed = Deflate(data, row_bytes, repeats);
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
  AppendCommand(out, control, rgb, static_cast<std::size_t>(width) * 3, scale);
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
  AppendCommand(out, control, rgb, static_cast<std::size_t>(picture.width * scale) * 3, scale);
}

void KittyEncoder::AppendDelete(std::string& out) const {
  out += kStart;
  out += "a=d,d=I,q=2," + Key('i', options_.image_id);
  out += kEnd;
}

}  // namespace pixels
