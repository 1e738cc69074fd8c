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

std::optional<platform::BlinkMode> ParseBlinkMode(std::string_view value) {
  if (value == "blink") return platform::BlinkMode::kBlink;
  if (value == "steady") return platform::BlinkMode::kSteady;
  if (value == "bright") return platform::BlinkMode::kBright;
  return std::nullopt;
}

// 1..16, or 0 for anything else.
int ParseScale(std::string_view value) {
  if (value.empty() || value.size() > 2) return 0;
  int scale = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return 0;
    scale = scale * 10 + (c - '0');
  }
  return scale <= 16 ? scale : 0;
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
    } else if (arg == "--window") {
      o.window = true;
    } else if (arg == "--fullscreen") {
      o.window = true;
      o.fullscreen = true;
    } else if (IsOption(arg, "--scale")) {
      std::optional<std::string> value;
      TakeValue(args, i, "--scale", value, result.error);
      if (value) {
        o.scale = ParseScale(*value);
        if (o.scale == 0) result.error = "bad scale '" + *value + "' (a whole number 1 to 16)";
      }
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
    } else if (IsOption(arg, "--pack")) {
      std::optional<std::string> value;
      TakeValue(args, i, "--pack", value, result.error);
      if (value) o.pack = *value;
    } else if (IsOption(arg, "--png")) {
      TakeValue(args, i, "--png", o.png_file, result.error);
    } else if (IsOption(arg, "--font")) {
      std::optional<std::string> value;
      TakeValue(args, i, "--font", value, result.error);
      if (value) o.font_path = *value;
    } else if (IsOption(arg, "--blink")) {
      std::optional<std::string> value;
      TakeValue(args, i, "--blink", value, result.error);
      if (value) {
        if (const auto mode = ParseBlinkMode(*value)) {
          o.blink = *mode;
        } else {
          result.error = "unknown blink mode '" + *value + "' (blink, steady or bright)";
        }
      }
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
  } else if (!o.headless && o.png_file) {
    result.error = "--png belongs to the headless host: add --headless";
  } else if (o.headless && o.window) {
    result.error = "--headless and --window are two different hosts: choose one";
  } else if (!o.window && o.scale != 0) {
    result.error = "--scale belongs to the window host: add --window";
  }
  return result;
}

std::string UsageText() {
  return "usage: zarneview [HOST OPTIONS] [--] [ARGUMENT...]\n"
         "\n"
         "A full-screen viewer for ANSI art packs (the current directory, or --pack).\n"
         "With the argument /ASSIGN it runs the pack maker's assign mode instead.\n"
         "\n"
         "host options:\n"
         "  --headless        run without a terminal, on a virtual clock\n"
         "  --keys SCRIPT     headless: the keys to type (tokens, or @FILE)\n"
         "  --dump FILE       headless: append screen dumps to FILE (else standard output)\n"
         "  --pack PATH       the pack: a directory (default: the current one) or an\n"
         "                    archive (ZIP, LHA, 7z, RAR, tar...); it is only read\n"
         "  --show ARTFILE    draw ARTFILE through the console driver and end\n"
         "  --png FILE        headless: write the final screen to FILE as a PNG, as a VGA\n"
         "                    shows it; each snap writes the next numbered PNG beside it\n"
         "                    (for out/shot.png: out/shot-001.png, out/shot-002.png, ...);\n"
         "                    with --png and no --dump, no dumps are written\n"
         "  --blink MODE      pictures: attribute bit 7 blinks (blink, the default; a PNG\n"
         "                    shows the visible phase), is ignored (steady) or selects\n"
         "                    the bright backgrounds (bright)\n"
         "  --font PATH       pictures: the 8x16 PSF1 console font (plain or .gz), default\n"
         "                    " + std::string(platform::VgaFont::kDefaultPath) + "\n"
         "  --window          show the screen in a window (SDL2) instead of the terminal;\n"
         "                    Alt+Enter switches full screen on and off\n"
         "  --fullscreen      the window host, started in full screen\n"
         "  --scale N         window: scale the 720x400 screen by N (1-16; default the\n"
         "                    largest that fits the display)\n"
         "  --colors MODE     terminal: auto, truecolor, 256 or 16\n"
         "  --help            show this text\n"
         "  --version         show the version\n"
         "\n"
         "exit codes: 0 normal end, 1 and 2 a missing or damaged data file, 3 a run-time\n"
         "error, 124 the headless key script ran out, 255 Ctrl-Break; 2 also for a bad\n"
         "command line.\n";
}

}  // namespace zarne_main
