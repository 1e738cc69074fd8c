#pragma once
// The terminal's colours: a DAC entry (three 6-bit components) becomes the colour a
// terminal is told to show, in 24-bit colour, as the nearest of the 256-colour palette's
// fixed cube and grey ramp, or as the nearest of the 16 standard colours.

#include <cstdint>
#include <string_view>

#include "hosts/terminal/terminal_host.hpp"

namespace terminal {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A DAC entry's 0..63 components in 0..255, as every picture of the machine shows them
// (picture::DacLevelTo8Bit: 42 becomes 170, 63 becomes 255).
Rgb DacToRgb(std::uint8_t red6, std::uint8_t green6, std::uint8_t blue6);

// The nearest entry 16..255 of the 256-colour palette (the 6x6x6 cube and the grey ramp;
// entries 0..15 are left out, as terminals let users change them).
std::uint8_t Nearest256(Rgb colour);

// The nearest of the 16 standard terminal colours, as the SGR colour number 0..15 in ANSI
// order (0 black, 1 red, ..., 8..15 the bright forms).
std::uint8_t Nearest16(Rgb colour);
// The colour that a terminal shows for SGR colour 0..15 (the VGA's own values).
Rgb Ansi16Rgb(std::uint8_t ansi);

// The mode to use: a forced mode as given; kAuto is 24-bit colour when COLORTERM says
// "truecolor" or "24bit", 256 colours when TERM names a 256-colour terminal, else 16.
ColourMode ResolveColourMode(ColourMode requested, std::string_view colorterm,
                             std::string_view term);

}  // namespace terminal
