#pragma once
// Reads a pack as the viewer would and tells what it would show and what is wrong with it.

#include <string>
#include <vector>

namespace zarnepack {

struct CheckReport {
  std::string listing;                // UTF-8 lines: groups and files, records, news
  std::vector<std::string> problems;  // one line each; empty for a clean pack
  std::vector<std::string> warnings;  // one line each: likely mistakes the viewer survives
};

// Reads the pack at `pack` (a directory or an archive) through the pack drive; writes
// nothing there. ToolError when it can't be read at all.
CheckReport CheckPack(const std::string& pack);

}  // namespace zarnepack
