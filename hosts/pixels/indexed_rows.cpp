#include "hosts/pixels/indexed_rows.hpp"

#include <algorithm>
#include <stdexcept>

namespace pixels {

namespace {

// Open addressing on the 24-bit colour: four times the slots a palette can fill, so a probe
// seldom goes past its first slot.
class ColourTable {
 public:
  // The register of `rgb`, a new one the first time it is seen; -1 when the palette is full.
  int Find(std::uint32_t rgb, std::vector<std::uint8_t>& palette) {
    std::size_t slot = (rgb * 2654435761u) >> 22 & (kSlots - 1);
    while (true) {
      Slot& entry = slots_[slot];
      if (entry.index < 0) {
        const int index = static_cast<int>(palette.size() / 3);
        if (index >= kMaxPaletteColours) return -1;
        entry = {rgb, index};
        palette.push_back(static_cast<std::uint8_t>(rgb >> 16));
        palette.push_back(static_cast<std::uint8_t>(rgb >> 8));
        palette.push_back(static_cast<std::uint8_t>(rgb));
        return index;
      }
      if (entry.rgb == rgb) return entry.index;
      slot = (slot + 1) & (kSlots - 1);
    }
  }

 private:
  static constexpr std::size_t kSlots = 1024;
  struct Slot {
    std::uint32_t rgb = 0;
    int index = -1;
  };
  std::array<Slot, kSlots> slots_{};
};

}  // namespace

IndexedRows IndexScaledRows(const PictureView& picture, int scale, int top, int bottom) {
  if (!picture.Valid() || scale < 1 || top < 0 || bottom > picture.height * scale ||
      bottom <= top) {
    throw std::invalid_argument("pixels: rows outside the picture");
  }
  IndexedRows out;
  out.width = picture.width * scale;
  out.height = bottom - top;
  out.indices.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  ColourTable table;
  const auto in_row_bytes = static_cast<std::size_t>(picture.width) * 3;
  const auto out_width = static_cast<std::size_t>(out.width);
  int source_row = -1;
  for (int y = top; y < bottom; ++y) {
    auto* row = out.indices.data() + static_cast<std::size_t>(y - top) * out_width;
    if (y / scale == source_row) {
      // A scaled picture repeats each row `scale` times.
      std::copy_n(row - out_width, out_width, row);
      continue;
    }
    source_row = y / scale;
    const auto* source = picture.rgb.data() + static_cast<std::size_t>(source_row) * in_row_bytes;
    // Runs of one colour are most of a row: the table is asked only where the colour
    // changes, and a pixel of scale 2 is two stores rather than a fill.
    std::uint32_t last_rgb = 0xFFFFFFFF;  // no 24-bit colour
    std::uint8_t index = 0;
    for (int x = 0; x < picture.width; ++x) {
      const auto* p = source + static_cast<std::size_t>(x) * 3;
      const std::uint32_t rgb = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
      if (rgb != last_rgb) {
        const int found = table.Find(rgb, out.palette);
        if (found < 0) throw std::invalid_argument("pixels: more than 256 colours in the rows");
        index = static_cast<std::uint8_t>(found);
        last_rgb = rgb;
      }
      auto* target = row + static_cast<std::size_t>(x * scale);
      if (scale == 2) {
        target[0] = index;
        target[1] = index;
      } else {
        std::fill_n(target, scale, index);
      }
    }
  }
  return out;
}

}  // namespace pixels
