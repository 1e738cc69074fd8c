#include "main/host_options.hpp"

#include <string_view>

namespace zarne_main {
namespace {

bool TakeValue(const std::vector<std::string>& args, std::size_t& i, std::string_view name,
               std::optional<std::string>& into, std::string& error) {
  const std::string& arg = args[i];
  const std::string prefix = std::string(name) + "=";
  if (arg.rfind(prefix, 0) == 0) {
    into = arg.substr(prefix.size());
    return true;
  }
  if (i + 1 >= args.size()) {
    error = "option " + std::string(name) + " needs a value";
    return true;
  }
  into = args[++i];
  return true;
}

bool IsOption(const std::string& arg, std::string_view name) {
  return arg == name || arg.rfind(std::string(name) + "=", 0) == 0;
}

std::optional<ColourMode> ParseColourMode(std::string_view value) {
  if (value == "auto") return ColourMode::kAuto;
  if (value == "truecolor" || value == "24bit") return ColourMode::kTrueColour;
  if (value == "256") return ColourMode::k256;
  if (value == "16") return ColourMode::k16;
  return std::nullopt;
}

}  // namespace

ParseResult ParseHostOptions(const std::vector<std::string>& args) {
  ParseResult result;
  HostOptions& o = result.options;
  std::size_t i = 0;
  for (; i < args.size() && result.error.empty(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg.rfind("--", 0) != 0) break;
    if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--help") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (IsOption(arg, "--keys")) {
      TakeValue(args, i, "--keys", o.keys, result.error);
    } else if (IsOption(arg, "--dump")) {
      TakeValue(args, i, "--dump", o.dump_file, result.error);
    } else if (IsOption(arg, "--show")) {
      TakeValue(args, i, "--show", o.show_file, result.error);
    } else if (IsOption(arg, "--colors")) {
      std::optional<std::string> value;
      TakeValue(args, i, "--colors", value, result.error);
      if (value) {
        if (const auto mode = ParseColourMode(*value)) {
          o.colours = *mode;
        } else {
          result.error = "unknown colour mode '" + *value + "' (auto, truecolor, 256 or 16)";
        }
      }
    } else {
      result.error = "unknown host option '" + arg + "'";
    }
  }
  if (!result.error.empty()) return result;
  o.program_arguments.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  if (!o.headless && (o.keys || o.dump_file)) {
    result.error = "--keys and --dump belong to the headless host: add --headless";
  }
  return result;
}

std::string UsageText() {
  return "usage: zarneview [HOST OPTIONS] [--] [ARGUMENT...]\n"
         "\n"
         "A full-screen viewer for ANSI art packs, started in the pack's directory.\n"
         "With the argument /ASSIGN it runs the pack maker's assign mode instead.\n"
         "\n"
         "host options:\n"
         "  --headless        run without a terminal, on a virtual clock\n"
         "  --keys SCRIPT     headless: the keys to type (tokens, or @FILE)\n"
         "  --dump FILE       headless: append screen dumps to FILE (else standard output)\n"
         "  --show ARTFILE    draw ARTFILE through the console driver and end\n"
         "  --colors MODE     terminal: auto, truecolor, 256 or 16\n"
         "  --help            show this text\n"
         "  --version         show the version\n"
         "\n"
         "exit codes: 0 normal end, 1 and 2 a missing or damaged data file, 3 a run-time\n"
         "error, 124 the headless key script ran out, 255 Ctrl-Break; 2 also for a bad\n"
         "command line.\n";
}

}  // namespace zarne_main
