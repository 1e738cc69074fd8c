// A shim a test preloads (LD_PRELOAD) into a program it means to signal in the middle of
// a step that is otherwise over at once: the first fsync or rename of a file whose name
// matches ZARNE_SLOW_MATCH (a shell pattern) writes the file's path to ZARNE_SLOW_NOTE and
// waits a minute before the call goes on. Without both variables it only passes calls on.
// A preloaded shim changes nothing in the program under test, which keeps no hook for it.

#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using RenameFn = int (*)(const char*, const char*);
using FsyncFn = int (*)(int);

RenameFn RealRename() { return reinterpret_cast<RenameFn>(dlsym(RTLD_NEXT, "rename")); }
FsyncFn RealFsync() { return reinterpret_cast<FsyncFn>(dlsym(RTLD_NEXT, "fsync")); }

bool g_held = false;

void WriteNote(const char* note, const char* path) {
  // Written beside, then renamed into place, so that the note appears whole.
  char part[4096];
  std::snprintf(part, sizeof part, "%s.part", note);
  const int fd = ::open(part, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t written = ::write(fd, path, std::strlen(path));
  ::close(fd);
  RealRename()(part, note);
}

void HoldIfMatching(const char* path) {
  const char* note = std::getenv("ZARNE_SLOW_NOTE");
  const char* match = std::getenv("ZARNE_SLOW_MATCH");
  if (g_held || note == nullptr || match == nullptr || path == nullptr) return;
  const char* slash = std::strrchr(path, '/');
  if (::fnmatch(match, slash != nullptr ? slash + 1 : path, 0) != 0) return;
  g_held = true;
  const int saved_errno = errno;
  WriteNote(note, path);
  timespec until{};
  ::clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += 60;
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
  errno = saved_errno;
}

}  // namespace

extern "C" int rename(const char* from, const char* to) {
  HoldIfMatching(from);
  return RealRename()(from, to);
}

extern "C" int fsync(int fd) {
  char link[64];
  char path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = ::readlink(link, path, sizeof path - 1);
  if (length > 0) {
    path[length] = '\0';
    HoldIfMatching(path);
  }
  return RealFsync()(fd);
}
