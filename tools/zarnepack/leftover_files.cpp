#include "tools/zarnepack/leftover_files.hpp"

#include <array>
#include <string_view>

#include "platform/directory_search.hpp"
#include "tools/zarnepack/tool_machine.hpp"

namespace zarnepack {
namespace {

struct Leftover {
  std::string_view pattern;
  std::string_view what;
};

constexpr std::array<Leftover, 3> kLeftovers = {{
    {"ZARNE.TMP", "the plain info database"},
    {"ZARNE2.TMP", "the plain news text"},
    {"ZARNE000.?MP", "the viewer's list file"},
}};

}  // namespace

std::vector<std::string> LeftoverFiles(platform::Pc& pc) {
  std::vector<std::string> found;
  for (const Leftover& leftover : kLeftovers) {
    platform::DirectorySearch search;
    for (bool more = search.FindFirst(pc.Dos(), leftover.pattern, platform::attribute::kAnyEntry);
         more; more = search.FindNext()) {
      found.push_back("\"" + Printable(search.Entry().name) + "\" is " +
                      std::string(leftover.what) +
                      ", a temporary file of the viewer's: it has no place in the pack");
    }
  }
  return found;
}

}  // namespace zarnepack
