#include "hosts/terminal/colour_model.hpp"

#include <array>
#include <cstdlib>

#include "picture/dac_colour.hpp"

namespace terminal {
namespace {

// The VGA's 16 text colours in ANSI order: this table is the one place where the BIOS
// order of the attribute (1 blue, 4 red) meets the ANSI order of SGR (1 red, 4 blue).
constexpr std::array<Rgb, 16> kAnsi16{{
    {0, 0, 0},
    {170, 0, 0},
    {0, 170, 0},
    {170, 85, 0},
    {0, 0, 170},
    {170, 0, 170},
    {0, 170, 170},
    {170, 170, 170},
    {85, 85, 85},
    {255, 85, 85},
    {85, 255, 85},
    {255, 255, 85},
    {85, 85, 255},
    {255, 85, 255},
    {85, 255, 255},
    {255, 255, 255},
}};

constexpr std::array<int, 6> kCubeLevels{0, 95, 135, 175, 215, 255};

int DistanceSquared(Rgb a, int r, int g, int b) {
  const int dr = a.r - r;
  const int dg = a.g - g;
  const int db = a.b - b;
  return dr * dr + dg * dg + db * db;
}

int NearestCubeLevel(int component) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    if (std::abs(kCubeLevels[static_cast<std::size_t>(i)] - component) <
        std::abs(kCubeLevels[static_cast<std::size_t>(best)] - component)) {
      best = i;
    }
  }
  return best;
}

}  // namespace

Rgb DacToRgb(std::uint8_t red6, std::uint8_t green6, std::uint8_t blue6) {
  return Rgb{picture::DacLevelTo8Bit(red6), picture::DacLevelTo8Bit(green6),
             picture::DacLevelTo8Bit(blue6)};
}

std::uint8_t Nearest256(Rgb colour) {
  const int ri = NearestCubeLevel(colour.r);
  const int gi = NearestCubeLevel(colour.g);
  const int bi = NearestCubeLevel(colour.b);
  int best_index = 16 + 36 * ri + 6 * gi + bi;
  int best_distance = DistanceSquared(colour, kCubeLevels[static_cast<std::size_t>(ri)],
                                      kCubeLevels[static_cast<std::size_t>(gi)],
                                      kCubeLevels[static_cast<std::size_t>(bi)]);
  for (int i = 0; i < 24; ++i) {
    const int grey = 8 + 10 * i;
    const int distance = DistanceSquared(colour, grey, grey, grey);
    if (distance < best_distance) {
      best_distance = distance;
      best_index = 232 + i;
    }
  }
  return static_cast<std::uint8_t>(best_index);
}

std::uint8_t Nearest16(Rgb colour) {
  std::uint8_t best = 0;
  int best_distance = DistanceSquared(colour, 0, 0, 0);
  for (std::uint8_t i = 1; i < 16; ++i) {
    const Rgb c = kAnsi16[i];
    const int distance = DistanceSquared(colour, c.r, c.g, c.b);
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  return best;
}

Rgb Ansi16Rgb(std::uint8_t ansi) { return kAnsi16[ansi & 0x0F]; }

ColourMode ResolveColourMode(ColourMode requested, std::string_view colorterm,
                             std::string_view term) {
  if (requested != ColourMode::kAuto) return requested;
  if (colorterm == "truecolor" || colorterm == "24bit") return ColourMode::kTrueColour;
  if (term.find("256color") != std::string_view::npos) return ColourMode::k256;
  return ColourMode::k16;
}

}  // namespace terminal
