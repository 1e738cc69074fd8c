#pragma once
// The DAC's colours as 8-bit RGB: the one conversion that every picture of the machine
// uses (the terminal's colours, the window, the PNGs), so that a fade looks the same in all.
//
// The VGA's DAC turns each 6-bit component into a voltage in 64 even steps, 63 being full
// scale; the 8-bit level that shows it is the nearest one to v * 255 / 63. Repeating the
// high bits ((v << 2) | (v >> 4)) only comes near that: levels 11-15 and 48-52 land one
// step off.

#include <array>
#include <cstdint>

#include "platform/vga.hpp"

namespace picture {

// A colour of 8 bits a component: red, green, blue.
using Rgb8 = std::array<std::uint8_t, 3>;

// A DAC component 0..63 (higher bits are ignored, as the DAC does) as 0..255.
constexpr std::uint8_t DacLevelTo8Bit(std::uint8_t level) {
  return static_cast<std::uint8_t>(((level & 0x3F) * 255 + 31) / 63);
}

// The colour that attribute colour 0..15 shows now, through the palette registers and the DAC.
inline Rgb8 AttributeColourRgb(const platform::Vga& vga, int colour) {
  const std::array<std::uint8_t, 3> dac = vga.ColourRgb(colour);
  return {DacLevelTo8Bit(dac[0]), DacLevelTo8Bit(dac[1]), DacLevelTo8Bit(dac[2])};
}

}  // namespace picture
