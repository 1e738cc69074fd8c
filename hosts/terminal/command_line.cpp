#include "hosts/terminal/command_line.hpp"

#include <unistd.h>

#include <cstdio>
#include <optional>

#include "hosts/terminal/terminal_host.hpp"

namespace terminal {
namespace {

constexpr int kExitBadCommandLine = 2;

std::optional<ColourMode> ParseColourMode(std::string_view value) {
  if (value == "auto") return ColourMode::kAuto;
  if (value == "truecolor" || value == "24bit") return ColourMode::kTrueColour;
  if (value == "256") return ColourMode::k256;
  if (value == "16") return ColourMode::k16;
  return std::nullopt;
}

std::optional<DisplayMode> ParseDisplayMode(std::string_view value) {
  if (value == "auto") return DisplayMode::kAuto;
  if (value == "cells") return DisplayMode::kCells;
  if (value == "sixel") return DisplayMode::kSixel;
  if (value == "kitty") return DisplayMode::kKitty;
  return std::nullopt;
}

// The host that runs when the command line chooses no other.
class TerminalChoice final : public host_common::HostChoice {
 public:
  std::string_view Flag() const override { return {}; }

  bool TakeOption(host_common::OptionReader& reader) override {
    if (reader.Is("--display")) {
      if (const auto value = reader.Value("--display")) {
        if (const auto mode = ParseDisplayMode(*value)) {
          options_.display = *mode;
        } else {
          reader.Fail("unknown display '" + *value + "' (cells, sixel, kitty or auto)");
        }
      }
      return true;
    }
    if (reader.Is("--align")) {
      if (const auto value = reader.Value("--align")) {
        if (*value == "centre" || *value == "center") {
          options_.align = Align::kCentre;
        } else if (*value == "top-left") {
          options_.align = Align::kTopLeft;
        } else {
          reader.Fail("unknown alignment '" + *value + "' (centre or top-left)");
        }
      }
      return true;
    }
    if (!reader.Is("--colors")) return false;
    if (const auto value = reader.Value("--colors")) {
      if (const auto mode = ParseColourMode(*value)) {
        options_.colours = *mode;
      } else {
        reader.Fail("unknown colour mode '" + *value + "' (auto, truecolor, 256 or 16)");
      }
    }
    return true;
  }

  bool Chosen() const override { return false; }

  std::string Usage() const override {
    return "  --colors MODE     terminal: auto, truecolor, 256 or 16\n"
           "  --display MODE    terminal: cells, sixel, kitty or auto (a picture where the\n"
           "                    terminal shows one)\n"
           "  --align PLACE     terminal: the screen in the middle of a larger terminal\n"
           "                    (centre, the default) or at its top left (top-left)\n";
  }

  int Run(const host_common::RunRequest& request, const platform::ProgramFn& program) override {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
      std::fputs(
          "zarneview: standard input and output must be a terminal "
          "(or use --headless)\n",
          stderr);
      return kExitBadCommandLine;
    }
    Options options = options_;
    options.wait_for_key_at_end = request.wait_for_key_at_end;
    options.picture = request.picture;
    return terminal::Run(options, program);
  }

 private:
  Options options_;
};

}  // namespace

std::unique_ptr<host_common::HostChoice> MakeHostChoice() {
  return std::make_unique<TerminalChoice>();
}

}  // namespace terminal
