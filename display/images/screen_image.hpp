#pragma once
// A stored screen image: three 16-bit little-endian words (width, height, length of the
// cell block in bytes = width x height x 2), then the cells row by row, each a character
// byte and an attribute byte.

#include <cstdint>
#include <span>

namespace display {

struct ScreenImage {
  std::span<const std::uint8_t> stored;  // the whole stored form, header included

  std::uint16_t Width() const { return Word(0); }
  std::uint16_t Height() const { return Word(2); }
  std::uint16_t Length() const { return Word(4); }
  std::span<const std::uint8_t> Cells() const { return stored.subspan(6); }

 private:
  std::uint16_t Word(std::size_t at) const {
    return static_cast<std::uint16_t>(stored[at] | (stored[at + 1] << 8));
  }
};

}  // namespace display
