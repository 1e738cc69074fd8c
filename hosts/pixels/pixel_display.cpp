#include "hosts/pixels/pixel_display.hpp"

#include <algorithm>
#include <cstring>

namespace pixels {

void PixelDisplay::SetLayout(const PixelLayout& layout) {
  layout_ = layout;
  Invalidate();
}

std::vector<RowBand> PixelDisplay::ChangedBands(const PictureView& before, const PictureView& after,
                                                RowBand rows) {
  std::vector<RowBand> bands;
  const auto row_bytes = static_cast<std::size_t>(after.width) * 3;
  for (int y = std::max(rows.top, 0); y < std::min(rows.bottom, after.height); ++y) {
    const auto offset = static_cast<std::size_t>(y) * row_bytes;
    if (std::memcmp(before.rgb.data() + offset, after.rgb.data() + offset, row_bytes) == 0) {
      continue;
    }
    if (!bands.empty() && y - bands.back().bottom < kBandGapRows) {
      bands.back().bottom = y + 1;
    } else {
      bands.push_back({y, y + 1});
    }
  }
  return bands;
}

void PixelDisplay::Update(const PictureView& picture, bool whole, std::string& out,
                          std::optional<RowBand> may_differ) {
  const bool known =
      !sent_.empty() && sent_width_ == picture.width && sent_height_ == picture.height;
  if (known && whole && protocol_ == Protocol::kKitty) {
    // The image edited whole where it is: no delete and place again, which may flicker.
    kitty_.AppendBand(out, picture, layout_.scale, {0, picture.height});
  } else if (!known || whole) {
    if (protocol_ == Protocol::kKitty) {
      kitty_.AppendFrame(out, picture, layout_.scale, layout_.place);
    } else {
      sixel_.AppendFrame(out, picture, layout_.scale, {layout_.place, layout_.cell_height_px});
    }
  } else {
    const PictureView before{sent_width_, sent_height_, sent_};
    const RowBand rows = may_differ.value_or(RowBand{0, picture.height});
    for (const RowBand band : ChangedBands(before, picture, rows)) {
      SendBand(picture, band, out);
      const auto row_bytes = static_cast<std::size_t>(picture.width) * 3;
      std::copy_n(picture.rgb.begin() + static_cast<std::ptrdiff_t>(row_bytes) * band.top,
                  row_bytes * static_cast<std::size_t>(band.bottom - band.top),
                  sent_.begin() + static_cast<std::ptrdiff_t>(row_bytes) * band.top);
    }
    return;
  }
  sent_.assign(picture.rgb.begin(), picture.rgb.end());
  sent_width_ = picture.width;
  sent_height_ = picture.height;
}

void PixelDisplay::SendBand(const PictureView& picture, RowBand band, std::string& out) {
  if (protocol_ == Protocol::kKitty) {
    kitty_.AppendBand(out, picture, layout_.scale, band);
  } else {
    sixel_.AppendBand(out, picture, layout_.scale, band, {layout_.place, layout_.cell_height_px});
  }
}

std::string PixelDisplay::LeaveBytes() const {
  if (protocol_ == Protocol::kKitty) {
    std::string bytes;
    kitty_.AppendDelete(bytes);
    return bytes;
  }
  return "\x1B[0m\x1B[H\x1B[2J";
}

}  // namespace pixels
