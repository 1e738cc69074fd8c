#pragma once
// Rows of palette indices packed for a PNG of 1, 2, 4 or 8 bits a pixel: left to right
// from the high bits down, a last byte part filled keeping zeros in its low bits.

#include <array>
#include <cstddef>
#include <cstdint>

namespace headless {

// Packs rows into `bits` a pixel (1, 2, 4 or 8), each index through `index_of` where given
// (a table of 256 entries; for 4 bits the indices and what they map to are below 16).
class RowPacker {
 public:
  RowPacker(int bits, const std::uint8_t* index_of);

  // `width` indices packed into out's (width * bits + 7) / 8 bytes.
  void Pack(const std::uint8_t* indices, std::size_t width, std::uint8_t* out) const;

 private:
  void PackPairs(const std::uint8_t* indices, std::size_t width, std::uint8_t* out) const;

  int bits_;
  const std::uint8_t* index_of_;
  std::array<std::uint8_t, 256> pair_{};  // two indices (first << 4 | second), both mapped
  std::array<std::uint8_t, 16> map_{};    // each index below 16, mapped
};

}  // namespace headless
