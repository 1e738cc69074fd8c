#pragma once
// What the program leaves in a parent directory of private layers: the layers in each
// user's directory (PARENT/zarneview-UID/LAYER, as "zarneview-UID/LAYER"), and any other
// entry of the parent named like the program's. The users' directories themselves are
// kept by design.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

inline bool IsUserLayerDirectory(const std::string& name) {
  const std::string prefix = "zarneview-";
  return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
         std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

inline std::vector<std::string> LayersUnder(const std::filesystem::path& parent) {
  std::vector<std::string> left;
  std::error_code failure;
  for (const auto& entry : std::filesystem::directory_iterator(parent, failure)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("zarneview", 0) != 0) continue;
    if (!IsUserLayerDirectory(name) || entry.is_symlink() || !entry.is_directory()) {
      left.push_back(name);
      continue;
    }
    for (const auto& layer : std::filesystem::directory_iterator(entry.path(), failure)) {
      left.push_back(name + "/" + layer.path().filename().string());
    }
  }
  std::sort(left.begin(), left.end());
  return left;
}

}  // namespace test_support
