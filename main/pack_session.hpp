#pragma once
// A run of the program on the pack drive: mounts the pack named by --pack (default the
// current directory) over a private layer, lays a made pack there when the pack is art
// as found (neither data file; the assign mode refuses such a pack), runs the host, and
// afterwards: the drive's own failure (a limit, a damaged entry) as a message; in the
// assign mode at its normal end, the new ZARNE.DAT put into the pack; for a pack without
// ZARNE.DAT, a line on how to make one. The layer is gone when this returns.

#include <functional>
#include <memory>
#include <string>

#include "platform/pack_drive.hpp"

namespace zarne_main {

struct PackRun {
  std::string pack_path;                        // a directory or an archive
  std::shared_ptr<platform::PackDrive> opened;  // the drive on it, when opened already
  bool assign_mode = false;                     // the one mode that writes the pack
  bool window_host = false;                     // its library handles SIGINT and SIGTERM itself
};

// Returns the process exit code: `run_host`'s, or 2 for a pack that can't be used, or 3
// when the new database can't be put into the pack.
int RunOnPack(const PackRun& run, const std::function<int()>& run_host);

}  // namespace zarne_main
