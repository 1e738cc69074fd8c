#include "hosts/pixels/indexed_rows.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace pixels {

namespace {

// Open addressing on the 24-bit colour: four times the slots a palette can fill, so a probe
// seldom goes past its first slot.
class ColourTable {
 public:
  ColourTable() { colour_at_.fill(kFree); }

  // The register of `rgb`, a new one the first time it is seen; -1 when the palette is full.
  int Find(std::uint32_t rgb, std::vector<std::uint8_t>& palette) {
    std::size_t slot = (rgb * 2654435761u) >> 22 & (kSlots - 1);
    while (colour_at_[slot] != rgb && colour_at_[slot] != kFree) slot = (slot + 1) & (kSlots - 1);
    if (colour_at_[slot] == kFree) {
      const int index = static_cast<int>(palette.size() / 3);
      if (index >= kMaxPaletteColours) return -1;
      colour_at_[slot] = rgb;
      index_at_[slot] = static_cast<std::uint8_t>(index);
      palette.push_back(static_cast<std::uint8_t>(rgb >> 16));
      palette.push_back(static_cast<std::uint8_t>(rgb >> 8));
      palette.push_back(static_cast<std::uint8_t>(rgb));
    }
    return index_at_[slot];
  }

 private:
  static constexpr std::size_t kSlots = 1024;
  static constexpr std::uint32_t kFree = 0xFFFFFFFF;  // no 24-bit colour
  static_assert(kMaxPaletteColours <= 256, "a register must fit a byte");
  std::array<std::uint32_t, kSlots> colour_at_;
  std::array<std::uint8_t, kSlots> index_at_;
};

// The pixel at `p` as 0xRRGGBB.
std::uint32_t ColourAt(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

// Source row `source` (`width` pixels) indexed into `target`, each pixel `scale` times.
// Runs of one colour are most of a row: four pixels that repeat the one before them are
// found by one compare and filled at once. A glyph's row goes back and forth between two
// colours, so the table is asked only for a colour that is neither of the last two.
// Scales 1 and 2 (kScale) fill by stores of a known size.
template <int kScale>
void IndexRow(const std::uint8_t* source, int width, int any_scale, ColourTable& table,
              std::vector<std::uint8_t>& palette, std::uint8_t* target) {
  const int scale = kScale > 0 ? kScale : any_scale;
  std::uint32_t last_rgb = 0xFFFFFFFF;  // no 24-bit colour
  std::uint8_t index = 0;
  std::uint32_t other_rgb = 0xFFFFFFFF;
  std::uint8_t other_index = 0;
  const auto run = static_cast<std::size_t>(4 * scale);
  for (int x = 0; x < width;) {
    const std::uint8_t* p = source + static_cast<std::size_t>(x) * 3;
    if (x > 0 && x + 4 <= width && std::memcmp(p - 3, p, 12) == 0) {
      std::memset(target, index, run);
      target += run;
      x += 4;
      continue;
    }
    const std::uint32_t rgb = ColourAt(p);
    if (rgb != last_rgb) {
      std::swap(last_rgb, other_rgb);
      std::swap(index, other_index);
      if (rgb != last_rgb) {
        const int found = table.Find(rgb, palette);
        if (found < 0) throw std::invalid_argument("pixels: more than 256 colours in the rows");
        index = static_cast<std::uint8_t>(found);
        last_rgb = rgb;
      }
    }
    std::memset(target, index, static_cast<std::size_t>(scale));
    target += scale;
    ++x;
  }
}

}  // namespace

void IndexScaledRows(const PictureView& picture, Scaling scaling, int top, int bottom,
                     IndexedRows& out) {
  if (!picture.Valid() || scaling.rows < 1 || scaling.columns < 1 || top < 0 ||
      bottom > picture.height * scaling.rows || bottom <= top) {
    throw std::invalid_argument("pixels: rows outside the picture");
  }
  out.width = picture.width * scaling.columns;
  out.height = bottom - top;
  out.indices.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  out.palette.clear();
  ColourTable table;
  const auto in_row_bytes = static_cast<std::size_t>(picture.width) * 3;
  const auto out_width = static_cast<std::size_t>(out.width);
  int source_row = -1;
  for (int y = top; y < bottom; ++y) {
    auto* row = out.indices.data() + static_cast<std::size_t>(y - top) * out_width;
    if (y / scaling.rows == source_row) {
      // A scaled picture repeats each row `scaling.rows` times.
      std::copy_n(row - out_width, out_width, row);
      continue;
    }
    source_row = y / scaling.rows;
    const auto* source = picture.rgb.data() + static_cast<std::size_t>(source_row) * in_row_bytes;
    if (scaling.columns == 1) {
      IndexRow<1>(source, picture.width, 1, table, out.palette, row);
    } else if (scaling.columns == 2) {
      IndexRow<2>(source, picture.width, 2, table, out.palette, row);
    } else {
      IndexRow<0>(source, picture.width, scaling.columns, table, out.palette, row);
    }
  }
}

}  // namespace pixels
