#include "platform/commit_new_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

namespace platform {
namespace {

// The name of a commit's new file for `target`: "." + target + "." + six digits + ".new".
std::string NewFileName(std::string_view target, std::uint32_t number) {
  char digits[8] = {};
  std::snprintf(digits, sizeof digits, "%06u", static_cast<unsigned>(number % 1000000));
  return "." + std::string(target) + "." + digits + ".new";
}

bool IsNewFileName(std::string_view name, std::string_view target) {
  constexpr std::string_view kEnd = ".new";
  if (name.size() != target.size() + 8 + kEnd.size() || name[0] != '.' ||
      name.substr(1, target.size()) != target || name[target.size() + 1] != '.' ||
      name.substr(name.size() - kEnd.size()) != kEnd) {
    return false;
  }
  const std::string_view digits = name.substr(target.size() + 2, 6);
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

void RemoveOwnLeftovers(int dir_fd, std::string_view target) {
  const int list_fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (list_fd < 0) return;
  DIR* dir = ::fdopendir(list_fd);
  if (dir == nullptr) {
    ::close(list_fd);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    if (IsNewFileName(entry->d_name, target)) names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& name : names) {
    const int fd =
        ::openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {};
    struct stat named {};
    // Still the file under that name once locked: no commit renamed it away and made
    // another of the name.
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dir_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(named, opened)) {
      ::unlinkat(dir_fd, name.c_str(), 0);
    }
    ::close(fd);  // the lock with it
  }
}

// A file whose lock someone else took first, or that lost its name before the lock was
// taken (a commit removing leftovers saw it unlocked), is given up for another name.
int CreateLockedNewFile(int dir_fd, std::string_view target, std::string& name) {
  std::mt19937 random(std::random_device{}());
  for (int attempt = 0; attempt < 16; ++attempt) {
    name = NewFileName(target, static_cast<std::uint32_t>(random()));
    const int fd =
        ::openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return -1;
    if (fd < 0) continue;
    // A file system without locks leaves the file unlocked: then no commit can prove it
    // free, and none removes it.
    const bool taken_first = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    struct stat made {};
    struct stat named {};
    if (!taken_first && ::fstat(fd, &made) == 0 &&
        ::fstatat(dir_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(made, named)) {
      return fd;
    }
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

}  // namespace platform
