#include "hosts/terminal/terminal_host.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "hosts/common/program_exit.hpp"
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
  int exit_code = platform::kExitNormal;
  std::string message;
  try {
    TerminalSession session;
    RealHost host(session, mode);
    platform::Pc pc(host);
    exit_code = platform::RunProgram(pc, [&] { program(pc); });
    if (exit_code == platform::kExitNormal && options.wait_for_key_at_end) {
      exit_code = host_common::WaitForKeyAtEnd(host, pc);
    }
    if (host_common::EndsWithMessage(exit_code)) message = host.EndMessage();
    session.Restore();
  } catch (const std::exception& error) {
    // The session's end has given the terminal back.
    std::fprintf(stderr, "zarneview: %s\n", platform::EscapedText(error.what()).c_str());
    return kExitNoTerminal;
  }
  // The program's own message, on the restored terminal, where the user can read it.
  // Bounded as the rest of the way out, for a terminal that no longer reads.
  WriteWithin(STDOUT_FILENO, message, kLeaveBudgetMs);
  return exit_code;
}

}  // namespace terminal
