#pragma once
// What a write to a directory would change, for tests that a run leaves a pack as it was:
// each entry's name, type and mode, link count (unless left out), modification time and
// bytes (a link as its target, not followed).

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace test_support {

inline std::map<std::string, std::string> DirectoryState(const std::filesystem::path& dir,
                                                         bool link_counts = true) {
  std::map<std::string, std::string> state;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    std::string text = std::to_string(info.st_mode) + " " +
                       (link_counts ? std::to_string(info.st_nlink) + " " : "") +
                       std::to_string(info.st_mtim.tv_sec) + "." +
                       std::to_string(info.st_mtim.tv_nsec) + " ";
    if (S_ISLNK(info.st_mode)) {
      text += std::filesystem::read_symlink(entry.path()).string();
    } else if (S_ISREG(info.st_mode)) {
      std::ifstream in(entry.path(), std::ios::binary);
      text += std::string(std::istreambuf_iterator<char>(in), {});
    }
    state[entry.path().filename().string()] = text;
  }
  return state;
}

}  // namespace test_support
