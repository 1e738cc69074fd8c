// zarneview: reads the host options, picks the host from the table of hosts and runs the
// program on it.

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "main/host_options.hpp"
#include "main/host_table.hpp"
#include "main/pack_session.hpp"
#include "platform/escaped_text.hpp"
#include "platform/show_file.hpp"
#include "viewer/program.hpp"

namespace {

constexpr int kExitBadCommandLine = 2;
constexpr int kExitUnexpected = 3;

platform::ProgramFn ChooseProgram(const zarne_main::HostOptions& options) {
  if (options.show_file) {
    return [path = *options.show_file](platform::Pc& pc) { platform::ShowFile(pc, path); };
  }
  return [args = options.program_arguments](platform::Pc& pc) { viewer::ProgramMain(pc, args); };
}

int Main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto hosts = zarne_main::MakeHostTable();
  const zarne_main::ParseResult parsed = zarne_main::ParseHostOptions(args, hosts);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "zarneview: %s\n(try zarneview --help)\n",
                 platform::EscapedText(parsed.error).c_str());
    return kExitBadCommandLine;
  }
  const zarne_main::HostOptions& options = parsed.options;
  if (options.help) {
    std::fputs(zarne_main::UsageText(hosts).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts("zarneview " ZARNE_VERSION);
    return 0;
  }
  if (options.show_file && !platform::CanReadHostFile(*options.show_file)) {
    std::fprintf(stderr, "zarneview: cannot read '%s'\n",
                 platform::EscapedText(*options.show_file).c_str());
    return kExitBadCommandLine;
  }
  const host_common::RunRequest request{options.show_file.has_value(), options.picture};
  const platform::ProgramFn program = ChooseProgram(options);
  const auto run_host = [&] { return options.host->Run(request, program); };
  if (options.show_file) return run_host();  // draws a host file: no pack
  const bool assign_mode =
      !options.program_arguments.empty() && options.program_arguments.front() == "/ASSIGN";
  return zarne_main::RunOnPack({options.pack, assign_mode, options.host->HandlesInterrupts()},
                               run_host);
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
