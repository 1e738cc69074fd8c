#pragma once
// The host options of the command line: read before the program sees its arguments.

#include <optional>
#include <string>
#include <vector>

namespace zarne_main {

enum class ColourMode { kAuto, kTrueColour, k256, k16 };  // terminal host

struct HostOptions {
  bool headless = false;
  bool help = false;
  bool version = false;
  std::optional<std::string> keys;       // headless key script (or @PATH)
  std::optional<std::string> dump_file;  // headless dump file
  std::optional<std::string> show_file;  // draw this file and end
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
