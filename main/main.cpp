// zarneview: picks the host from the host options and runs the program on it.

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.hpp"
#include "hosts/terminal/terminal_host.hpp"
#ifdef ZARNE_HAVE_SDL2
#include "hosts/window/window_host.hpp"
#endif
#include "main/host_options.hpp"
#include "platform/escaped_text.hpp"
#include "platform/show_file.hpp"
#include "viewer/program.hpp"

namespace {

constexpr int kExitBadCommandLine = 2;
constexpr int kExitUnexpected = 3;

terminal::ColourMode TerminalColours(zarne_main::ColourMode mode) {
  switch (mode) {
    case zarne_main::ColourMode::kTrueColour: return terminal::ColourMode::kTrueColour;
    case zarne_main::ColourMode::k256: return terminal::ColourMode::k256;
    case zarne_main::ColourMode::k16: return terminal::ColourMode::k16;
    case zarne_main::ColourMode::kAuto: break;
  }
  return terminal::ColourMode::kAuto;
}

platform::ProgramFn ChooseProgram(const zarne_main::HostOptions& options) {
  if (options.show_file) {
    return [path = *options.show_file](platform::Pc& pc) { platform::ShowFile(pc, path); };
  }
  return [args = options.program_arguments](platform::Pc& pc) { viewer::ProgramMain(pc, args); };
}

// The window host needs no terminal.
int RunWindow(const zarne_main::HostOptions& options, const platform::ProgramFn& program) {
#ifdef ZARNE_HAVE_SDL2
  window::Options window_options;
  window_options.window = {options.fullscreen, options.scale};
  window_options.blink = options.blink;
  window_options.font_path = options.font_path;
  window_options.wait_for_key_at_end = options.show_file.has_value();
  return window::Run(window_options, program);
#else
  (void)program;
  std::fprintf(stderr, "zarneview: %s needs SDL2, which this build lacks\n",
               options.fullscreen ? "--fullscreen" : "--window");
  return kExitBadCommandLine;
#endif
}

int Main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const zarne_main::ParseResult parsed = zarne_main::ParseHostOptions(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "zarneview: %s\n(try zarneview --help)\n", parsed.error.c_str());
    return kExitBadCommandLine;
  }
  const zarne_main::HostOptions& options = parsed.options;
  if (options.help) {
    std::fputs(zarne_main::UsageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts("zarneview 1.0");
    return 0;
  }
  if (options.show_file && !platform::CanReadHostFile(*options.show_file)) {
    std::fprintf(stderr, "zarneview: cannot read '%s'\n", options.show_file->c_str());
    return kExitBadCommandLine;
  }

  const platform::ProgramFn program = ChooseProgram(options);
  if (options.headless) {
    return headless::Run({options.keys, options.dump_file, options.png_file, options.blink,
                          options.font_path},
                         program);
  }
  if (options.window) return RunWindow(options, program);
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("zarneview: standard input and output must be a terminal "
               "(or use --headless)\n", stderr);
    return kExitBadCommandLine;
  }
  return terminal::Run({TerminalColours(options.colours), options.show_file.has_value()}, program);
}

}  // namespace

// The last catch: whatever escaped (memory ran out) ends with a message, after the
// unwinding gave the terminal back.
int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zarneview: %s\n", platform::EscapedText(error.what()).c_str());
  } catch (...) {
    std::fputs("zarneview: an unexpected failure\n", stderr);
  }
  return kExitUnexpected;
}
