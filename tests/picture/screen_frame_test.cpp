// The VGA's blink and cursor phases on the clock, and the cursor drawn over the picture.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "picture/screen_frame.hpp"
#include "platform/screen_buffer.hpp"
#include "platform/vga.hpp"

namespace picture {
namespace {

TEST(ScreenFrame, PhasesFollowTheFramesOf70Hz) {
  // A frame lasts 1/70 s = 14285.7 microseconds.
  EXPECT_EQ(FrameAt(0), 0u);
  EXPECT_EQ(FrameAt(14285), 0u);
  EXPECT_EQ(FrameAt(14286), 1u);
  EXPECT_EQ(FrameAt(1'000'000), 70u);
  struct Case {
    int half_period_frames;
    std::uint64_t from_micros;
    std::uint64_t change_micros;
  };
  const Case cases[] = {
      {16, 0, 228572},  // 16 frames: 228571.4 microseconds, rounded up
      {16, 228571, 228572}, {16, 228572, 457143}, {8, 0, 114286}, {8, 114286, 228572},
  };
  for (const Case& c : cases) {
    const std::uint64_t change = NextPhaseChangeMicros(c.from_micros, c.half_period_frames);
    EXPECT_EQ(change, c.change_micros) << "from " << c.from_micros;
    EXPECT_EQ(PhaseOn(change - 1, c.half_period_frames),
              PhaseOn(c.from_micros, c.half_period_frames));
    EXPECT_NE(PhaseOn(change, c.half_period_frames), PhaseOn(change - 1, c.half_period_frames));
  }
  EXPECT_TRUE(PhaseOn(0, 16));
  EXPECT_FALSE(PhaseOn(228572, 16));
  EXPECT_TRUE(PhaseOn(457143, 16));
}

TEST(ScreenFrame, ABlinkingCellAnywhereIsSeenAndGlyphBitsAreNot) {
  const std::uint64_t blink_hidden = NextPhaseChangeMicros(0, 16);
  const platform::CursorShape hidden{0x20 | 13, 14};
  for (const int cell : {0, 1, 2, 3, 4, 5, 6, 7, 1000, 1998, 1999}) {
    platform::ScreenBuffer screen;
    // Glyphs with their high bit set everywhere, one attribute blinking.
    for (int other = 0; other < platform::kColumns * platform::kRows; ++other) {
      screen.SetCell(other, 0xDB, 0x17);
    }
    EXPECT_TRUE(LookAt(blink_hidden, screen, BlinkMode::kBlink, {1, 1}, hidden).blink_visible);
    screen.SetCell(cell, 0xDB, 0x97);
    EXPECT_FALSE(LookAt(blink_hidden, screen, BlinkMode::kBlink, {1, 1}, hidden).blink_visible)
        << "cell " << cell;
  }
}

TEST(ScreenFrame, OnlyPhasesThatShowChangeTheLook) {
  platform::ScreenBuffer screen;
  const platform::CursorShape visible{13, 14};
  const platform::CursorShape hidden{0x20 | 13, 14};
  const platform::CursorPosition at{5, 7};
  const std::uint64_t blink_hidden = NextPhaseChangeMicros(0, 16);  // cursor shown too
  const std::uint64_t cursor_off = NextPhaseChangeMicros(0, 8);     // blink still shown

  // Nothing blinks: the blink phase is not part of the look.
  EXPECT_TRUE(LookAt(blink_hidden, screen, BlinkMode::kBlink, at, hidden).blink_visible);
  screen.SetCell(100, 'x', 0x8F);
  EXPECT_FALSE(LookAt(blink_hidden, screen, BlinkMode::kBlink, at, hidden).blink_visible);
  EXPECT_TRUE(LookAt(blink_hidden, screen, BlinkMode::kBright, at, hidden).blink_visible);
  EXPECT_TRUE(LookAt(blink_hidden, screen, BlinkMode::kSteady, at, hidden).blink_visible);

  const FrameLook shown = LookAt(0, screen, BlinkMode::kBlink, at, visible);
  EXPECT_TRUE(shown.cursor_drawn);
  EXPECT_EQ(shown.cursor, at);
  EXPECT_FALSE(LookAt(cursor_off, screen, BlinkMode::kBlink, at, visible).cursor_drawn);
  // A hidden cursor, or one whose start line is past its end line, shows no lines; where
  // it stands then doesn't matter.
  const platform::CursorShape empty{15, 3};
  EXPECT_EQ(LookAt(0, screen, BlinkMode::kBlink, at, hidden),
            LookAt(0, screen, BlinkMode::kBlink, {1, 1}, hidden));
  EXPECT_FALSE(LookAt(0, screen, BlinkMode::kBlink, at, empty).cursor_drawn);
}

// One pixel of the picture.
std::array<std::uint8_t, 3> Pixel(const RgbImage& image, int x, int y) {
  const auto at = static_cast<std::size_t>((y * image.width + x) * 3);
  return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]};
}

TEST(ScreenFrame, TheCursorIsDrawnInTheCellsForegroundOnItsScanLines) {
  std::array<VgaFont::Glyph, 256> glyphs{};  // blank glyphs: only the cursor shows
  const VgaFont font(glyphs);
  platform::ScreenBuffer screen;
  screen.Fill(' ', 0x07);
  screen.SetCell(2 * 80 + 1, 'A', 0x1E);   // (2, 3): yellow on blue
  screen.SetCell(2 * 80 + 2, 0xC4, 0x1E);  // (3, 3): a line-drawing character
  const std::array<std::uint8_t, 3> yellow{255, 255, 85};
  const std::array<std::uint8_t, 3> blue{0, 0, 170};

  struct Case {
    platform::CursorShape shape;
    int x;
    int first_line;  // -1: no cursor
    int last_line;
    int columns;  // 8, or the cell's width for a line-drawing character
    int cell_width = 9;
    int cell_height = 16;  // other than 16: a loaded font of blank glyphs, so high
  };
  const Case cases[] = {
      {{13, 14}, 2, 13, 14, 8},
      {{0, 15}, 2, 0, 15, 8},
      {{6, 31}, 2, 6, 15, 8},  // an end line past the cell stops at its last line
      {{13, 14}, 3, 13, 14, 9},
      {{0x20 | 13, 14}, 2, -1, -1, 0},
      {{14, 13}, 2, -1, -1, 0},
      // A piece's look: 8-pixel letters, a font of 8 rows. A shape below the cell shows
      // nothing, as on the VGA.
      {{13, 14}, 2, -1, -1, 0, 8, 8},
      {{5, 7}, 3, 5, 7, 8, 8, 8},
      {{6, 31}, 2, 6, 7, 8, 8, 8},
      {{13, 14}, 3, 13, 14, 8, 8, 16},
  };
  for (const Case& c : cases) {
    platform::Vga vga;
    if (c.cell_width == 8) vga.SetCharacterWidth(platform::kEightPixelCharacters);
    if (c.cell_height != 16) {
      vga.LoadFont(std::make_shared<const platform::TextFont>(platform::TextFont{
          c.cell_height, 256,
          std::vector<std::uint8_t>(256 * static_cast<std::size_t>(c.cell_height))}));
    }
    const platform::CursorPosition at{c.x, 3};
    RgbImage image;
    DrawFrame(screen, vga, font, BlinkMode::kBlink,
              LookAt(0, screen, BlinkMode::kBlink, at, c.shape, c.cell_height), image);
    ASSERT_EQ(image.width, 80 * c.cell_width);
    ASSERT_EQ(image.height, 25 * c.cell_height);
    const int left = (c.x - 1) * c.cell_width;
    for (int line = 0; line < c.cell_height; ++line) {
      for (int column = 0; column < c.cell_width; ++column) {
        const bool lit = line >= c.first_line && line <= c.last_line && column < c.columns;
        EXPECT_EQ(Pixel(image, left + column, 2 * c.cell_height + line), lit ? yellow : blue)
            << "shape " << int{c.shape.start_line} << "-" << int{c.shape.end_line} << " cell x "
            << c.x << " of " << c.cell_width << "x" << c.cell_height << " line " << line
            << " column " << column;
      }
    }
  }
}

}  // namespace
}  // namespace picture
