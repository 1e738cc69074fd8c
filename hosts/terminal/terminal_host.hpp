#pragma once
// The terminal host: the stand-in PC shown in a real terminal.

#include "picture/text_rasteriser.hpp"
#include "platform/pc.hpp"

namespace terminal {

enum class ColourMode { kAuto, kTrueColour, k256, k16 };

// Where the 80x25 picture stands in a larger terminal.
enum class Align { kCentre, kTopLeft };

struct Options {
  ColourMode colours = ColourMode::kAuto;
  Align align = Align::kCentre;
  picture::BlinkMode blink = picture::BlinkMode::kBlink;
  // After the program ends normally, wait for one key before leaving the screen (--show).
  bool wait_for_key_at_end = false;
};

// Runs `program` on a new machine in the current directory, in the terminal, and returns
// the exit code. The terminal is restored on every way out.
int Run(const Options& options, const platform::ProgramFn& program);

}  // namespace terminal
