#pragma once
// VGA-shaped pictures for the pixel display's tests: 80x25 cells of 9x16 pixels, each cell
// a foreground and a background of the 16 text colours (6-bit DAC values widened to 8 bits
// as the VGA's), with glyph-like pixel patterns; and checks of what a decoder got back.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "hosts/pixels/picture.hpp"

namespace pixels_test {

struct Picture {
  int width = 720;
  int height = 400;
  std::vector<std::uint8_t> rgb;
  pixels::PictureView View() const { return {width, height, rgb}; }
};

// `brightness` of 63 is the standard palette; lower ones are the steps of a fade.
inline Picture VgaPicture(std::uint32_t seed, int brightness = 63) {
  static constexpr std::uint8_t kTextDac[16][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  Picture picture;
  picture.rgb.resize(720 * 400 * 3);
  std::uint32_t state = seed * 2654435761u + 1;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const std::uint32_t fg = next() % 16;
      const std::uint32_t bg = next() % 8;
      const std::uint32_t glyph = next();
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 9; ++x) {
          const bool on = (glyph >> ((x * 3 + y * 5) % 24) & 1) != 0 && x < 8;
          const auto& dac = kTextDac[on ? fg : bg];
          auto* p =
              &picture.rgb[static_cast<std::size_t>(((row * 16 + y) * 720 + column * 9 + x) * 3)];
          for (int k = 0; k < 3; ++k) {
            const int c = dac[k] * brightness / 63;
            p[k] = static_cast<std::uint8_t>(c << 2 | c >> 4);
          }
        }
      }
    }
  }
  return picture;
}

// `picture` with its rows [top, bottom) taken from `other`.
inline Picture WithRows(Picture picture, const Picture& other, int top, int bottom) {
  const auto row_bytes = static_cast<std::size_t>(picture.width) * 3;
  std::copy(other.rgb.begin() + static_cast<std::ptrdiff_t>(row_bytes) * top,
            other.rgb.begin() + static_cast<std::ptrdiff_t>(row_bytes) * bottom,
            picture.rgb.begin() + static_cast<std::ptrdiff_t>(row_bytes) * top);
  return picture;
}

// The RGB of the picture's pixel under scaled pixel (x, y).
inline const std::uint8_t* ScaledPixel(const Picture& picture, int scale, int x, int y) {
  return &picture.rgb[static_cast<std::size_t>(((y / scale) * picture.width + x / scale) * 3)];
}

// Fails at the first pixel of `rgb` (width x height, the scaled picture) that differs.
inline void ExpectScaledPicture(const std::vector<std::uint8_t>& rgb, int width, int height,
                                const Picture& picture, int scale) {
  ASSERT_EQ(width, picture.width * scale);
  ASSERT_EQ(height, picture.height * scale);
  ASSERT_EQ(rgb.size(), static_cast<std::size_t>(width * height * 3));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto* want = ScaledPixel(picture, scale, x, y);
      const auto* got = &rgb[static_cast<std::size_t>((y * width + x) * 3)];
      if (!std::equal(want, want + 3, got)) {
        FAIL() << "pixel (" << x << ", " << y << ") is " << int{got[0]} << "," << int{got[1]} << ","
               << int{got[2]} << ", the picture has " << int{want[0]} << "," << int{want[1]} << ","
               << int{want[2]};
      }
    }
  }
}

}  // namespace pixels_test
