#pragma once
// Rows of palette indices packed for a PNG of 1, 2, 4 or 8 bits a pixel: left to right
// from the high bits down, a last byte part filled keeping zeros in its low bits.

#include <cstddef>
#include <cstdint>

namespace headless {

// Packs rows into `bits` a pixel (1, 2, 4 or 8); every index must fit the bits.
class RowPacker {
 public:
  explicit RowPacker(int bits) : bits_(bits) {}

  // `width` indices packed into out's (width * bits + 7) / 8 bytes.
  void Pack(const std::uint8_t* indices, std::size_t width, std::uint8_t* out) const;

 private:
  void PackPairs(const std::uint8_t* indices, std::size_t width, std::uint8_t* out) const;

  int bits_;
};

}  // namespace headless
