#include "picture/indexed_colours.hpp"

#include <cstring>
#include <utility>

namespace picture {
namespace {

std::uint32_t ColourAt(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

// IndexPixels for a repeat known here (1 and 2: fills of a known size) or not (0).
template <int kRepeat>
bool IndexRun(const std::uint8_t* rgb, std::size_t count, int any_repeat,
              ColourRegisters& registers, std::uint8_t* out) {
  const auto repeat = static_cast<std::size_t>(kRepeat > 0 ? kRepeat : any_repeat);
  std::uint32_t last_rgb = 0xFFFFFFFF;  // no 24-bit colour
  std::uint8_t index = 0;
  std::uint32_t other_rgb = 0xFFFFFFFF;
  std::uint8_t other_index = 0;
  for (std::size_t i = 0; i < count;) {
    const std::uint8_t* p = rgb + 3 * i;
    if (i > 0 && i + 4 <= count && std::memcmp(p - 3, p, 12) == 0) {
      std::memset(out, index, 4 * repeat);
      out += 4 * repeat;
      i += 4;
      continue;
    }
    const std::uint32_t colour = ColourAt(p);
    if (colour != last_rgb) {
      std::swap(last_rgb, other_rgb);
      std::swap(index, other_index);
      if (colour != last_rgb) {
        const std::optional<std::uint8_t> found = registers.IndexOf(colour);
        if (!found) return false;
        index = *found;
        last_rgb = colour;
      }
    }
    std::memset(out, index, repeat);
    out += repeat;
    ++i;
  }
  return true;
}

}  // namespace

std::optional<std::uint8_t> ColourRegisters::IndexOf(std::uint32_t rgb) {
  std::size_t slot = (rgb * 2654435761u) >> 22 & (kSlots - 1);
  while (colour_at_[slot] != rgb && colour_at_[slot] != kFree) slot = (slot + 1) & (kSlots - 1);
  if (colour_at_[slot] == kFree) {
    const std::size_t count = palette_.size() / 3;
    if (count >= static_cast<std::size_t>(kMaxPaletteColours)) return std::nullopt;
    colour_at_[slot] = rgb;
    index_at_[slot] = static_cast<std::uint8_t>(count);
    palette_.push_back(static_cast<std::uint8_t>(rgb >> 16));
    palette_.push_back(static_cast<std::uint8_t>(rgb >> 8));
    palette_.push_back(static_cast<std::uint8_t>(rgb));
  }
  return index_at_[slot];
}

bool IndexPixels(const std::uint8_t* rgb, std::size_t count, int repeat, ColourRegisters& registers,
                 std::uint8_t* out) {
  if (repeat == 1) return IndexRun<1>(rgb, count, repeat, registers, out);
  if (repeat == 2) return IndexRun<2>(rgb, count, repeat, registers, out);
  return IndexRun<0>(rgb, count, repeat, registers, out);
}

}  // namespace picture
