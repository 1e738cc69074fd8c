#pragma once
// The terminal host: the stand-in PC shown in a real terminal.

#include "hosts/common/command_line.hpp"
#include "platform/pc.hpp"

namespace terminal {

enum class ColourMode { kAuto, kTrueColour, k256, k16 };
// How the machine is shown: the terminal's own cells, or a picture in a graphics protocol;
// kAuto takes a picture where the terminal answers that it shows one, cells elsewhere.
enum class DisplayMode { kAuto, kCells, kSixel, kKitty };

// Where the 80x25 picture stands in a larger terminal.
enum class Align { kCentre, kTopLeft };

struct Options {
  ColourMode colours = ColourMode::kAuto;
  Align align = Align::kCentre;
  DisplayMode display = DisplayMode::kAuto;
  host_common::PictureOptions picture;  // the font and blink of a picture display
  // After the program ends normally, wait for one key before leaving the screen (--show).
  bool wait_for_key_at_end = false;
};

// Runs `program` on a new machine in the current directory, in the terminal, and returns
// the exit code. The terminal is restored on every way out.
int Run(const Options& options, const platform::ProgramFn& program);

}  // namespace terminal
