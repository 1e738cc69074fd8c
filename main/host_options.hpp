#pragma once
// The host options of the command line: read before the program sees its arguments.

#include <optional>
#include <string>
#include <vector>

#include "platform/text_rasteriser.hpp"
#include "platform/vga_font.hpp"

namespace zarne_main {

enum class ColourMode { kAuto, kTrueColour, k256, k16 };  // terminal host

struct HostOptions {
  bool headless = false;
  bool window = false;      // the window host (--window, or --fullscreen)
  bool fullscreen = false;  // window: start in full screen
  int scale = 0;            // window: the whole scale factor; 0 the largest that fits
  bool help = false;
  bool version = false;
  std::optional<std::string> keys;       // headless key script (or @PATH)
  std::optional<std::string> dump_file;  // headless dump file
  std::optional<std::string> show_file;  // draw this file and end
  std::optional<std::string> png_file;   // headless: the final screen as a PNG
  std::string pack = ".";                // the pack: a directory or an archive
  platform::BlinkMode blink = platform::BlinkMode::kBlink;    // pictures of the screen
  std::string font_path = platform::VgaFont::kDefaultPath;  // their 8x16 font
  ColourMode colours = ColourMode::kAuto;
  std::vector<std::string> program_arguments;
};

struct ParseResult {
  HostOptions options;
  std::string error;  // empty when the command line is good
};

ParseResult ParseHostOptions(const std::vector<std::string>& argv_after_program);
std::string UsageText();

}  // namespace zarne_main
