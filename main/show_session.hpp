#pragma once
// A run of --show: the names resolved into shows, the host run on them one after another
// (host_common::DrawShows), and what was skipped named afterwards. With --pack each name
// is an entry of the pack, by its DOS name or its own; without, a host path: a file drawn
// as it is, or a pack (a directory or an archive) whose art files are all drawn, in the
// drive's order. An archive's entry is read out into the layer of its drive, as the drive
// reads any.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc.hpp"

namespace zarne_main {

struct ShowRun {
  std::vector<std::string> names;
  std::optional<std::string> pack;  // --pack
  bool window_host = false;         // its library handles SIGINT and SIGTERM itself
};

// Returns the process exit code: the host's, or 2 when something named could not be
// shown (each such name is told on standard error once the host has given the screen
// back) and the host's run ended normally.
int RunShows(const ShowRun& run, const std::function<int(const platform::ProgramFn&)>& run_host);

}  // namespace zarne_main
