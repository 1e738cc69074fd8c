#include "platform/private_layer.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace platform {
namespace {

constexpr std::string_view kLayerPrefix = "zarneview-";

// What RemoveLayerNow() needs, ready before any signal can come: the path and the open
// directory of each live layer. A slot is in use while `fd` is not -1.
static_assert(std::atomic<int>::is_always_lock_free);

struct LayerSlot {
  std::array<char, PATH_MAX> path{};
  std::atomic<int> fd = -1;  // lock-free: safe to use from a signal handler
};
constexpr int kSlots = 4;
std::array<LayerSlot, kSlots> g_slots;

struct LinuxDirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[1];
};

// Reads the next entries of the open directory `fd` into `buffer`: the bytes read, 0 at
// the end. The system call itself, as readdir isn't async-signal-safe; a browser's C
// library has no raw system calls, and there no signal interrupts the program.
long ReadEntries(int fd, char* buffer, std::size_t size) noexcept {
#ifdef __EMSCRIPTEN__
  return ::getdents(fd, reinterpret_cast<dirent*>(buffer), size);
#else
  return ::syscall(SYS_getdents64, fd, buffer, size);
#endif
}

// Unlinks every entry of the open directory `fd` (the layer holds plain files only).
// Async-signal-safe.
void EmptyDirectory(int fd) noexcept {
  alignas(8) static char buffer[4096];  // static: only one remover runs at a time
  for (int pass = 0; pass < 64; ++pass) {
    if (::lseek(fd, 0, SEEK_SET) != 0) return;
    bool removed = false;
    for (;;) {
      const long n = ReadEntries(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      for (long at = 0; at < n;) {
        const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer + at);
        at += entry->d_reclen;
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        if (::unlinkat(fd, name, 0) == 0) removed = true;
      }
    }
    if (!removed) return;  // nothing left (or nothing removable)
  }
}

void RemoveOpenLayer(int fd, const char* path) noexcept {
  EmptyDirectory(fd);
  ::rmdir(path);
}

int TakeSlot(const std::string& path, int fd) {
  for (int i = 0; i < kSlots; ++i) {
    LayerSlot& slot = g_slots[static_cast<std::size_t>(i)];
    if (slot.fd != -1) continue;
    if (path.size() >= slot.path.size()) return -1;
    std::memcpy(slot.path.data(), path.c_str(), path.size() + 1);
    slot.fd = fd;
    return i;
  }
  return -1;
}

// A usable parent: an absolute path to a directory.
bool IsUsableParent(const char* value) {
  if (value == nullptr || value[0] != '/') return false;
  struct stat info {};
  return ::stat(value, &info) == 0 && S_ISDIR(info.st_mode) && ::access(value, W_OK | X_OK) == 0;
}

// Whether process `pid` still runs: its /proc entry is there. Where /proc is missing,
// every process counts as running, so nothing is removed on a guess.
bool ProcessRuns(pid_t pid) {
  if (::access("/proc/self", F_OK) != 0) return true;
  return ::access(("/proc/" + std::to_string(pid)).c_str(), F_OK) == 0;
}

// The owner's process id in a layer's name, or 0 when the name is no layer's.
pid_t OwnerOf(std::string_view name) {
  if (name.substr(0, kLayerPrefix.size()) != kLayerPrefix) return 0;
  name.remove_prefix(kLayerPrefix.size());
  pid_t pid = 0;
  std::size_t i = 0;
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && i < 10; ++i) {
    pid = pid * 10 + (name[i] - '0');
  }
  if (i == 0 || i >= name.size() || name[i] != '-') return 0;
  return pid;
}

}  // namespace

std::string LayerParentDirectory() {
  for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* value = std::getenv(variable);
    if (IsUsableParent(value)) return value;
  }
  return "/tmp";
}

PrivateLayer::PrivateLayer() {
  const std::string parent = LayerParentDirectory();
  RemoveStaleLayers(parent);
  std::string pattern = parent;
  if (pattern.back() != '/') pattern += '/';
  pattern += std::string(kLayerPrefix) + std::to_string(::getpid()) + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("can't make a private directory in " + parent + ": " +
                             std::strerror(errno));
  }
  path_ = pattern;
  fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd_ < 0) {
    ::rmdir(path_.c_str());
    throw std::runtime_error("can't open the private directory " + path_);
  }
  slot_ = TakeSlot(path_, fd_);
  if (slot_ < 0) {
    ::close(fd_);
    ::rmdir(path_.c_str());
    throw std::runtime_error("too many private directories at once");
  }
}

PrivateLayer::~PrivateLayer() {
  g_slots[static_cast<std::size_t>(slot_)].fd = -1;
  RemoveOpenLayer(fd_, path_.c_str());
  ::close(fd_);
}

void RemoveLayerNow() noexcept {
  for (LayerSlot& slot : g_slots) {
    const int fd = slot.fd.exchange(-1);
    if (fd == -1) continue;
    RemoveOpenLayer(fd, slot.path.data());
  }
}

void RemoveStaleLayers(const std::string& parent) {
  DIR* dir = ::opendir(parent.c_str());
  if (dir == nullptr) return;
  const uid_t me = ::getuid();
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t owner = OwnerOf(entry->d_name);
    if (owner <= 0 || owner == ::getpid()) continue;
    if (ProcessRuns(owner)) continue;
    const int fd = ::openat(::dirfd(dir), entry->d_name,
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_uid == me && (info.st_mode & 077) == 0) {
      EmptyDirectory(fd);
      ::unlinkat(::dirfd(dir), entry->d_name, AT_REMOVEDIR);
    }
    ::close(fd);
  }
  ::closedir(dir);
}

}  // namespace platform
