#include "hosts/pixels/kitty_encoder.hpp"

#include <algorithm>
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

// Refused before any byte of the command is written.
void CheckRows(const PictureView& picture, int scale, RowBand band) {
  if (!picture.Valid() || scale < 1 || band.top < 0 || band.bottom > picture.height ||
      band.Empty()) {
    throw std::invalid_argument("pixels: band outside the picture");
  }
}

}  // namespace

void KittyEncoder::SendChunks(std::string& out, const std::string& control, bool last) {
  // Each chunk's base64 goes straight into `out`: 4096 characters are 3072 bytes.
  constexpr std::size_t kChunkData = kKittyChunkBytes / 4 * 3;
  const std::span<const std::uint8_t> data = payload_;
  std::size_t offset = 0;
  // A chunk goes once a byte after it is there, or at the end; an empty payload is one
  // empty chunk.
  while (last ? offset < data.size() || first_chunk_ : data.size() - offset > kChunkData) {
    const std::size_t length = std::min(kChunkData, data.size() - offset);
    const bool more = !last || offset + length < data.size();
    out += kStart;
    if (first_chunk_) {
      out += control;
      if (options_.compress) out += ",o=z";
      first_chunk_ = false;
    } else {
      // Further chunks carry m alone, and q, which kitty reads from every chunk; an action
      // key on them (even the same a=f) makes kitty drop a frame edit.
      out += "q=2";
    }
    out += more ? ",m=1;" : ",m=0;";
    AppendBase64(out, data.subspan(offset, length));
    out += kEnd;
    offset += length;
  }
  payload_.erase(payload_.begin(), payload_.begin() + static_cast<std::ptrdiff_t>(offset));
}

void KittyEncoder::AppendPixels(std::string& out, const std::string& control,
                                const PictureView& picture, int scale, RowBand band) {
  const auto row_bytes =
      static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(scale) * 3;
  if (options_.compress && (!zlib_ || zlib_row_bytes_ != row_bytes)) {
    zlib_.emplace(picture::RowShape{row_bytes, 3});
    zlib_row_bytes_ = row_bytes;
  }
  payload_.clear();
  first_chunk_ = true;
  // Pieces of about 64 KiB of scaled rows: few calls, little held.
  const std::size_t source_row_bytes = row_bytes * static_cast<std::size_t>(scale);
  const int rows_a_piece =
      static_cast<int>(std::max<std::size_t>(1, (std::size_t{1} << 16) / source_row_bytes));
  for (int top = band.top; top < band.bottom; top += rows_a_piece) {
    const RowBand piece{top, std::min(band.bottom, top + rows_a_piece)};
    ScaleRows(picture, scale, piece, scaled_);
    if (options_.compress) {
      zlib_->Add(scaled_, payload_);
    } else {
      payload_.insert(payload_.end(), scaled_.begin(), scaled_.end());
    }
    SendChunks(out, control, false);
  }
  if (options_.compress) zlib_->Finish(payload_);
  SendChunks(out, control, true);
}

void KittyEncoder::AppendFrame(std::string& out, const PictureView& picture, int scale,
                               CellPlace place) {
  CheckRows(picture, scale, {0, picture.height});
  const int width = picture.width * scale;
  const int height = picture.height * scale;
  // A transmission under an id in use would leave the terminal to decide what happens to
  // the old placement; deleting first makes it one image, one placement everywhere.
  if (sent_) AppendDelete(out);
  AppendCursorTo(out, place);
  const std::string control = "a=T,f=24,t=d,q=2,C=1,p=1," + Key('i', options_.image_id) + ',' +
                              Key('s', width) + ',' + Key('v', height);
  AppendPixels(out, control, picture, scale, {0, picture.height});
  sent_ = Sent{picture.width, picture.height, scale, place};
}

void KittyEncoder::AppendBand(std::string& out, const PictureView& picture, int scale,
                              RowBand band) {
  if (band.Empty()) return;
  if (!sent_ || sent_->width != picture.width || sent_->height != picture.height ||
      sent_->scale != scale) {
    throw std::logic_error("pixels: a kitty band needs the frame it edits sent first");
  }
  CheckRows(picture, scale, band);
  if (options_.band_method == KittyBandMethod::kWholeFrame) {
    AppendFrame(out, picture, scale, sent_->place);
    return;
  }
  // X=1: the band's pixels replace the frame's instead of being blended onto them.
  const std::string control = "a=f,r=1,X=1,f=24,t=d,q=2," + Key('i', options_.image_id) + ",x=0," +
                              Key('y', band.top * scale) + ',' + Key('s', picture.width * scale) +
                              ',' + Key('v', (band.bottom - band.top) * scale);
  AppendPixels(out, control, picture, scale, band);
}

void KittyEncoder::AppendDelete(std::string& out) const {
  out += kStart;
  out += "a=d,d=I,q=2," + Key('i', options_.image_id);
  out += kEnd;
}

}  // namespace pixels
