// zarneview: reads the host options, picks the host from the table of hosts and runs the
// program on it, or the shows of --show (or of PATH naming a file).

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "hosts/common/layer_signals.hpp"
#include "main/command_path.hpp"
#include "main/host_options.hpp"
#include "main/host_table.hpp"
#include "main/pack_session.hpp"
#include "main/show_session.hpp"
#include "platform/escaped_text.hpp"
#include "platform/program_end.hpp"
#include "viewer/program.hpp"

namespace {

constexpr int kExitBadCommandLine = 2;
constexpr int kExitUnexpected = 3;

// PATH as what it names: the pack, or the one file to show; false (with the message told)
// when it names nothing that can be opened.
bool TakePath(zarne_main::HostOptions& options, std::shared_ptr<platform::PackDrive>& opened_pack) {
  zarne_main::OpenedPath opened = zarne_main::OpenPath(*options.path);
  switch (opened.kind) {
    case zarne_main::OpenedPath::Kind::kNothing:
      std::fprintf(stderr, "zarneview: %s\n", opened.error.c_str());
      return false;
    case zarne_main::OpenedPath::Kind::kPack:
      options.pack = options.path;
      opened_pack = std::move(opened.drive);
      return true;
    case zarne_main::OpenedPath::Kind::kFile:
      options.show.push_back(*options.path);
      return true;
  }
  return false;
}

int Main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto hosts = zarne_main::MakeHostTable();
  zarne_main::ParseResult parsed = zarne_main::ParseHostOptions(args, hosts);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "zarneview: %s\n(try zarneview --help)\n",
                 platform::EscapedText(parsed.error).c_str());
    return kExitBadCommandLine;
  }
  zarne_main::HostOptions& options = parsed.options;
  if (options.help) {
    std::fputs(zarne_main::UsageText(hosts).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts("zarneview " ZARNE_VERSION);
    return 0;
  }
  // Before anything that could make a private layer or clear old ones: a thumbnailer runs
  // sandboxed, with nowhere to write but OUT.
  if (options.thumbnail) return zarne_main::WriteThumbnail(*options.thumbnail, options.picture);
  const bool window_host = options.host->HandlesInterrupts();
  // PATH may open a pack: its layer goes however the process ends.
  std::shared_ptr<platform::PackDrive> opened_pack;
  if (options.path) {
    host_common::RemoveLayerOnEndingSignals(false);  // handed over when the host runs
    try {
      if (!TakePath(options, opened_pack)) return kExitBadCommandLine;
    } catch (const platform::ProgramEnd& end) {  // a break while the archive was listed
      return end.exit_code;
    }
  }
  host_common::RunRequest request{!options.show.empty(), options.picture};
  if (!options.show.empty()) {
    return zarne_main::RunShows(
        {options.show, options.pack, window_host},
        [&](const platform::ProgramFn& program) { return options.host->Run(request, program); });
  }
  const bool assign_mode =
      !options.program_arguments.empty() && options.program_arguments.front() == "/ASSIGN";
  const platform::ProgramFn program = [args = options.program_arguments](platform::Pc& pc) {
    viewer::ProgramMain(pc, args);
  };
  return zarne_main::RunOnPack(
      {options.pack.value_or("."), std::move(opened_pack), assign_mode, window_host},
      [&] { return options.host->Run(request, program); });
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
