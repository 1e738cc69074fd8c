// The terminal's colour model: the DAC's colours in 8 bits, the nearest colours of the
// 256- and 16-colour palettes, and the mode the environment asks for.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "hosts/terminal/colour_model.hpp"
#include "picture/dac_colour.hpp"
#include "platform/vga.hpp"

namespace terminal {
namespace {

TEST(ColourModel, ScalesDacComponents) {
  EXPECT_EQ(DacToRgb(0, 21, 42), (Rgb{0, 85, 170}));
  EXPECT_EQ(DacToRgb(63, 63, 63), (Rgb{255, 255, 255}));
  EXPECT_EQ(DacToRgb(0xFF, 0x40, 1), (Rgb{255, 0, 4}));  // the DAC keeps 6 bits
  // The same 8-bit levels as the window and the PNGs show, at every step of a fade.
  for (std::uint8_t level = 0; level < 64; ++level) {
    const std::uint8_t shown = picture::DacLevelTo8Bit(level);
    EXPECT_EQ(DacToRgb(level, level, level), (Rgb{shown, shown, shown})) << int{level};
  }
}

TEST(ColourModel, NearestColours) {
  struct Case {
    Rgb colour;
    int nearest256;
    int nearest16;
  };
  const Case cases[] = {
      {{0, 0, 0}, 16, 0},        {{255, 255, 255}, 231, 15}, {{170, 0, 0}, 124, 1},
      {{0, 0, 170}, 19, 4},      {{170, 85, 0}, 130, 3},     {{85, 85, 85}, 240, 8},
      {{255, 255, 85}, 227, 11}, {{128, 128, 128}, 244, 7},  {{4, 4, 4}, 16, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Nearest256(c.colour), c.nearest256) << int{c.colour.r} << "," << int{c.colour.g};
    EXPECT_EQ(Nearest16(c.colour), c.nearest16) << int{c.colour.r} << "," << int{c.colour.g};
  }
}

TEST(ColourModel, StandardPaletteInSixteenColoursIsTheAnsiSet) {
  // BIOS colour order through the DAC to ANSI order: 1 blue is ANSI 4, 4 red is ANSI 1,
  // 6 brown is ANSI 3, 14 yellow is ANSI 11.
  const int ansi_of_bios[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  const platform::DacTable& dac = platform::StandardPalette();
  for (int colour = 0; colour < 16; ++colour) {
    const std::size_t entry = 3 * std::size_t{platform::Vga::DacIndexOfColour(colour)};
    EXPECT_EQ(Nearest16(DacToRgb(dac[entry], dac[entry + 1], dac[entry + 2])), ansi_of_bios[colour])
        << "colour " << colour;
  }
}

TEST(ColourModel, ChoosesTheModeFromTheEnvironment) {
  struct Case {
    ColourMode requested;
    const char* colorterm;
    const char* term;
    ColourMode mode;
  };
  const Case cases[] = {
      {ColourMode::kAuto, "truecolor", "xterm", ColourMode::kTrueColour},
      {ColourMode::kAuto, "24bit", "screen", ColourMode::kTrueColour},
      {ColourMode::kAuto, "", "xterm-256color", ColourMode::k256},
      {ColourMode::kAuto, "yes", "tmux-256color", ColourMode::k256},
      {ColourMode::kAuto, "", "linux", ColourMode::k16},
      {ColourMode::kAuto, "", "", ColourMode::k16},
      {ColourMode::k16, "truecolor", "xterm-256color", ColourMode::k16},
      {ColourMode::kTrueColour, "", "linux", ColourMode::kTrueColour},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveColourMode(c.requested, c.colorterm, c.term), c.mode)
        << c.colorterm << " / " << c.term;
  }
}

}  // namespace
}  // namespace terminal
