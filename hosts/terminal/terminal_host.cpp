#include "hosts/terminal/terminal_host.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "hosts/common/screen_host.hpp"
#include "hosts/terminal/colour_model.hpp"
#include "hosts/terminal/real_host.hpp"
#include "hosts/terminal/terminal_session.hpp"
#include "platform/escaped_text.hpp"

namespace terminal {
namespace {

constexpr int kExitNoTerminal = 2;

std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

}  // namespace

int Run(const Options& options, const platform::ProgramFn& program) {
  const ColourMode mode =
      ResolveColourMode(options.colours, Environment("COLORTERM"), Environment("TERM"));
  host_common::ScreenRunResult result;
  try {
    TerminalSession session;
    RealHost host(session, mode, options.blink, options.align);
    result = host_common::RunOnScreen(host, program, options.wait_for_key_at_end);
    session.Restore();
  } catch (const std::exception& error) {
    // The session's end has given the terminal back.
    std::fprintf(stderr, "zarneview: %s\n", platform::EscapedText(error.what()).c_str());
    return kExitNoTerminal;
  }
  // The program's own message, on the restored terminal, where the user can read it.
  // Bounded as the rest of the way out, for a terminal that no longer reads.
  WriteWithin(STDOUT_FILENO, result.message, kLeaveBudgetMs);
  return result.exit_code;
}

}  // namespace terminal
