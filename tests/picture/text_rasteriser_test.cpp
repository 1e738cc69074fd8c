// The text-mode rasteriser on hand-made cells and glyphs.

#include "picture/text_rasteriser.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "picture/dac_colour.hpp"

namespace {

using picture::BlinkMode;
using picture::RasterOptions;
using picture::RgbImage;
using picture::VgaFont;
using Rgb = std::array<std::uint8_t, 3>;

constexpr Rgb kBlue = {0x00, 0x00, 0xAA};
constexpr Rgb kBrightBlue = {0x55, 0x55, 0xFF};
constexpr Rgb kYellow = {0xFF, 0xFF, 0x55};
constexpr Rgb kBlack = {0, 0, 0};
constexpr Rgb kGrey = {0xAA, 0xAA, 0xAA};

// 'A' has pixels in its eighth column, so a ninth column that copies it would show.
constexpr VgaFont::Glyph kGlyphA = {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE,
                                    0xC6, 0xC6, 0xC6, 0x81, 0x81, 0x00, 0x00, 0xFF};

// Every character a column on the right, others blank; 'A' as above.
VgaFont TestFont() {
  std::array<VgaFont::Glyph, 256> glyphs{};
  for (auto& glyph : glyphs) glyph.fill(0x01);
  glyphs['A'] = kGlyphA;
  glyphs[' '] = {};
  return VgaFont(glyphs);
}

// The screen with one cell set at column x, row y (1-based), drawn.
RgbImage Draw(int x, int y, std::uint8_t character, std::uint8_t attribute,
              const platform::Vga& vga = platform::Vga(), RasterOptions options = {}) {
  platform::ScreenBuffer screen;
  screen.Fill(' ', 0x07);
  screen.SetCell((y - 1) * platform::kColumns + (x - 1), character, attribute);
  RgbImage image;
  picture::RasteriseScreen(screen, vga, TestFont(), options, image);
  return image;
}

Rgb Pixel(const RgbImage& image, int px, int py) {
  const auto at = 3 * (static_cast<std::size_t>(py) * static_cast<std::size_t>(image.width) +
                       static_cast<std::size_t>(px));
  return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]};
}

// The pixel in column cx (0..8) and line cy (0..15) of the cell at x, y.
Rgb CellPixel(const RgbImage& image, int x, int y, int cx, int cy) {
  return Pixel(image, (x - 1) * 9 + cx, (y - 1) * 16 + cy);
}

TEST(TextRasteriserTest, DrawsTheGlyphInItsNineBySixteenCell) {
  const RgbImage image = Draw(3, 2, 'A', 0x1E);
  ASSERT_EQ(image.width, 720);
  ASSERT_EQ(image.height, 400);
  ASSERT_EQ(image.pixels.size(), 720u * 400u * 3u);
  for (int cy = 0; cy < 16; ++cy) {
    for (int cx = 0; cx < 8; ++cx) {
      const bool lit = (kGlyphA[static_cast<std::size_t>(cy)] & (0x80 >> cx)) != 0;
      EXPECT_EQ(CellPixel(image, 3, 2, cx, cy), lit ? kYellow : kBlue) << cx << "," << cy;
    }
    EXPECT_EQ(CellPixel(image, 3, 2, 8, cy), kBlue) << "ninth column, line " << cy;
  }
  // The neighbours stay blank grey-on-black cells.
  EXPECT_EQ(CellPixel(image, 2, 2, 8, 7), kBlack);
  EXPECT_EQ(CellPixel(image, 4, 2, 0, 7), kBlack);
  EXPECT_EQ(CellPixel(image, 3, 1, 0, 15), kBlack);
  EXPECT_EQ(CellPixel(image, 3, 3, 0, 0), kBlack);
}

TEST(TextRasteriserTest, NinthColumnRepeatsTheEighthOnlyForLineDrawing) {
  struct Case {
    std::uint8_t character;
    bool repeats;
  };
  const Case cases[] = {{0xC4, true},  {0xC0, true},  {0xDA, true}, {0xDF, true},
                        {0xBF, false}, {0xE0, false}, {'A', false}, {0xB3, false}};
  for (const Case& c : cases) {
    // Bottom right cell, so that the last pixel of the image is the ninth column.
    const RgbImage image = Draw(80, 25, c.character, 0x0E);
    const int line = c.character == 'A' ? 11 : 5;  // a line whose eighth pixel is lit
    EXPECT_EQ(CellPixel(image, 80, 25, 7, line), kYellow) << int{c.character};
    EXPECT_EQ(CellPixel(image, 80, 25, 8, line), c.repeats ? kYellow : kBlack) << int{c.character};
  }
}

TEST(TextRasteriserTest, ColoursGoThroughPaletteRegistersAndDac) {
  platform::Vga vga;
  EXPECT_EQ(CellPixel(Draw(1, 1, ' ', 0x60, vga), 1, 1, 4, 4), (Rgb{0xAA, 0x55, 0x00}));
  platform::DacTable dac = vga.Dac();
  // Colour 6 shows DAC entry 20; its 6-bit components widen to the full 8 bits.
  dac[3 * 20 + 0] = 10;
  dac[3 * 20 + 1] = 33;
  dac[3 * 20 + 2] = 63;
  vga.WriteDac(dac);
  const RgbImage image = Draw(1, 1, ' ', 0x60, vga);
  EXPECT_EQ(CellPixel(image, 1, 1, 4, 4), (Rgb{40, 134, 255}));
  EXPECT_EQ(CellPixel(image, 2, 1, 4, 4), kBlack);  // colour 0 untouched
  // A fade to black darkens every cell, background and glyph.
  platform::DacTable black{};
  vga.WriteDac(black);
  const RgbImage faded = Draw(1, 1, 'A', 0x1E, vga);
  EXPECT_EQ(CellPixel(faded, 1, 1, 2, 5), kBlack);
  EXPECT_EQ(CellPixel(faded, 1, 1, 0, 0), kBlack);
}

// The DAC's 64 steps are even, 63 full scale: each level shows as the 8-bit level nearest
// to level * 255 / 63 (bit repetition, (v << 2) | (v >> 4), misses 10 of them by one).
TEST(TextRasteriserTest, EveryDacLevelShowsAsTheNearestEightBitLevel) {
  for (int level = 0; level < 64; ++level) {
    const auto nearest = static_cast<std::uint8_t>(std::lround(level * 255.0 / 63.0));
    EXPECT_EQ(picture::DacLevelTo8Bit(static_cast<std::uint8_t>(level)), nearest) << level;
    platform::Vga vga;
    platform::DacTable dac = vga.Dac();
    dac[3 * 20 + 0] = static_cast<std::uint8_t>(level);
    dac[3 * 20 + 1] = static_cast<std::uint8_t>(63 - level);
    dac[3 * 20 + 2] = static_cast<std::uint8_t>(level);
    vga.WriteDac(dac);
    const auto other = static_cast<std::uint8_t>(std::lround((63 - level) * 255.0 / 63.0));
    EXPECT_EQ(CellPixel(Draw(1, 1, ' ', 0x60, vga), 1, 1, 4, 4), (Rgb{nearest, other, nearest}))
        << level;
  }
}

TEST(TextRasteriserTest, AttributeBitSevenFollowsTheBlinkMode) {
  struct Case {
    BlinkMode mode;
    bool blink_visible;
    std::uint8_t attribute;
    Rgb lit;         // a pixel of the glyph
    Rgb background;  // a pixel off the glyph
  };
  const Case cases[] = {
      {BlinkMode::kBlink, true, 0x9E, kYellow, kBlue},
      {BlinkMode::kBlink, false, 0x9E, kBlue, kBlue},    // hidden half of the cycle
      {BlinkMode::kBlink, false, 0x1E, kYellow, kBlue},  // no blink bit: always shown
      {BlinkMode::kSteady, false, 0x9E, kYellow, kBlue},
      {BlinkMode::kBright, false, 0x9E, kYellow, kBrightBlue},
      {BlinkMode::kBright, true, 0xF7, kGrey, (Rgb{0xFF, 0xFF, 0xFF})},
  };
  for (const Case& c : cases) {
    const RgbImage image =
        Draw(40, 12, 'A', c.attribute, platform::Vga(), RasterOptions{c.mode, c.blink_visible});
    const auto name = std::to_string(static_cast<int>(c.mode)) + "/" +
                      std::to_string(c.blink_visible) + "/" + std::to_string(c.attribute);
    EXPECT_EQ(CellPixel(image, 40, 12, 0, 7), c.lit) << name;
    EXPECT_EQ(CellPixel(image, 40, 12, 0, 0), c.background) << name;
    EXPECT_EQ(CellPixel(image, 40, 12, 8, 15), c.background) << name;
  }
}

TEST(TextRasteriserTest, ReusesAndResizesTheImage) {
  RgbImage image;
  image.width = 3;
  image.height = 1;
  image.pixels.assign(9, 0x11);
  platform::ScreenBuffer screen;
  screen.Fill(0xDB, 0x4F);
  picture::RasteriseScreen(screen, platform::Vga(), TestFont(), {}, image);
  ASSERT_EQ(image.width, 720);
  ASSERT_EQ(image.height, 400);
  ASSERT_EQ(image.pixels.size(), 720u * 400u * 3u);
  // 0xDB is a right-hand column in the test font, carried into the ninth column.
  EXPECT_EQ(Pixel(image, 7, 0), (Rgb{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Pixel(image, 8, 0), (Rgb{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Pixel(image, 0, 0), (Rgb{0xAA, 0x00, 0x00}));
  EXPECT_EQ(Pixel(image, 711, 399), (Rgb{0xAA, 0x00, 0x00}));
  EXPECT_EQ(Pixel(image, 719, 399), (Rgb{0xFF, 0xFF, 0xFF}));
}

}  // namespace
