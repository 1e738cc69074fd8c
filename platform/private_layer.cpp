#include "platform/private_layer.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/directory_stream.hpp"
#include "platform/escaped_text.hpp"

namespace platform {
namespace {

// The web page's in-memory file system has no other users, no other processes and no
// /proc: nobody can rename in its /tmp (made 0777 without the sticky bit), and no run
// there is ever killed without its layer going with it (a reload drops the whole file
// system). So there the parent's sticky bit is not asked for and no dead layers are
// looked for; flock() only pretends there, and would make every layer look dead.
#ifdef __EMSCRIPTEN__
constexpr bool kSharedFileSystem = false;
#else
constexpr bool kSharedFileSystem = true;
#endif

constexpr std::string_view kUserDirectoryPrefix = "zarneview-";
constexpr int kOpenDirectory = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// What RemoveLayerNow() needs, ready before any signal can come: the open user's
// directory, the layer's name in it and the open layer. A slot is in use while `fd` is
// not -1.
static_assert(std::atomic<int>::is_always_lock_free);

struct LayerSlot {
  std::array<char, NAME_MAX + 1> name{};
  std::atomic<int> user_fd = -1;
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

bool IsDotOrDotDot(const char* name) noexcept {
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

bool IsMarker(const char* name) noexcept {
  const char* marker = kLayerMarkerName;
  while (*name != 0 && *name == *marker) {
    ++name;
    ++marker;
  }
  return *name == *marker;
}

// Unlinks every entry of the open layer `fd` but the marker (a layer holds plain files
// only); true when nothing but the marker is left. Async-signal-safe.
bool EmptyAllButMarker(int fd) noexcept {
  alignas(8) static char buffer[4096];  // static: only one remover runs at a time
  for (int pass = 0; pass < 64; ++pass) {
    if (::lseek(fd, 0, SEEK_SET) != 0) return false;
    bool removed = false;
    bool left = false;
    for (;;) {
      const long n = ReadEntries(fd, buffer, sizeof buffer);
      if (n < 0) return false;
      if (n == 0) break;
      for (long at = 0; at < n;) {
        const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer + at);
        at += entry->d_reclen;
        const char* name = entry->d_name;
        if (IsDotOrDotDot(name) || IsMarker(name)) continue;
        if (::unlinkat(fd, name, 0) == 0) {
          removed = true;
        } else {
          left = true;
        }
      }
    }
    if (!left && !removed) return true;
    if (!removed) return false;  // something that can't be removed
  }
  return false;
}

// Removes the layer `name` of the user's directory `user_fd`, open as `fd`. The marker
// goes last, so that a remover ended half-way leaves a layer the next start removes.
// Async-signal-safe.
void RemoveLayerAt(int user_fd, const char* name, int fd) noexcept {
  if (!EmptyAllButMarker(fd)) return;
  ::unlinkat(fd, kLayerMarkerName, 0);
  ::unlinkat(user_fd, name, AT_REMOVEDIR);
}

int TakeSlot(const std::string& name, int user_fd, int fd) {
  for (int i = 0; i < kSlots; ++i) {
    LayerSlot& slot = g_slots[static_cast<std::size_t>(i)];
    if (slot.fd != -1) continue;
    if (name.size() >= slot.name.size()) return -1;
    std::memcpy(slot.name.data(), name.c_str(), name.size() + 1);
    slot.user_fd = user_fd;
    slot.fd = fd;
    return i;
  }
  return -1;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// A directory only its owner, this user, may enter: the check made on the descriptor, so
// it holds for what was opened.
bool IsOwnPrivateDirectory(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
         (info.st_mode & 077) == 0;
}

// Opens (making it where it's missing) the user's directory of layers in `parent`; -1
// with the reason in `why` when `parent` is no safe place for it.
int OpenUserDirectory(const std::string& parent, const std::string& user_directory,
                      std::string& why) {
  if (parent.front() != '/') {
    why = "is not an absolute path";
    return -1;
  }
  const Fd parent_fd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat info {};
  if (parent_fd.get() < 0 || ::fstat(parent_fd.get(), &info) != 0) {
    why = std::string("can't be opened: ") + std::strerror(errno);
    return -1;
  }
  const bool others_write = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  if (kSharedFileSystem && others_write && (info.st_mode & S_ISVTX) == 0) {
    why = "is writable by others and has no sticky bit";
    return -1;
  }
  if (::mkdirat(parent_fd.get(), user_directory.c_str(), 0700) != 0 && errno != EEXIST) {
    why = "can't hold " + user_directory + ": " + std::strerror(errno);
    return -1;
  }
  Fd fd(::openat(parent_fd.get(), user_directory.c_str(), kOpenDirectory));
  if (fd.get() < 0 || !IsOwnPrivateDirectory(fd.get())) {
    why = "holds a " + user_directory + " that is not the user's own directory with mode 0700";
    return -1;
  }
  return fd.release();
}

// Removes the layers of dead runs from the user's directory `user_fd`: the directories
// that hold the marker and whose lock nobody holds. A live run holds its lock from before
// it writes the marker until it ends, whatever PID namespace it runs in.
void RemoveDeadLayers(int user_fd) {
  DirectoryStream layers(user_fd);
  while (const dirent* entry = layers.Next()) {
    const Fd fd(::openat(user_fd, entry->d_name, kOpenDirectory));
    if (fd.get() < 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    struct stat marker {};
    if (IsOwnPrivateDirectory(fd.get()) &&
        ::fstatat(fd.get(), kLayerMarkerName, &marker, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(marker.st_mode)) {
      RemoveLayerAt(user_fd, entry->d_name, fd.get());
    }
  }
}

// PID-XXXXXX, the six letters from the system's random source (getentropy: one system
// call, where std::random_device first asks the processor about its random instructions,
// a trap to the hypervisor in a virtual machine); the clock where it fails. The name
// need not be secret: mkdirat refuses one that exists.
std::string NewLayerName() {
  static constexpr std::string_view kLetters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::array<unsigned char, 6> random{};
  if (::getentropy(random.data(), random.size()) != 0) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    auto mixed = static_cast<std::uint64_t>(now.tv_nsec) ^
                 (static_cast<std::uint64_t>(now.tv_sec) << 30) ^ 0x9E3779B97F4A7C15ULL;
    for (unsigned char& byte : random) {
      mixed = mixed * 6364136223846793005ULL + 1442695040888963407ULL;
      byte = static_cast<unsigned char>(mixed >> 56);
    }
  }
  std::string name = std::to_string(::getpid()) + "-";
  for (const unsigned char byte : random) name += kLetters[byte % kLetters.size()];
  return name;
}

std::string Quoted(const std::string& text) { return "'" + EscapedText(text) + "'"; }

// The user's directory of layers in the first safe place of $XDG_RUNTIME_DIR, $TMPDIR and
// `fallback`, open; its parent in `parent`, a note for each place passed over in `notes`.
// Throws when no place is safe.
int OpenFirstSafeUserDirectory(const std::string& fallback, const std::string& user_directory,
                               std::string& parent, std::vector<std::string>& notes) {
  struct Place {
    const char* variable;  // null for the fallback
    const char* value;
  };
  const std::array<Place, 3> places = {Place{"XDG_RUNTIME_DIR", std::getenv("XDG_RUNTIME_DIR")},
                                       Place{"TMPDIR", std::getenv("TMPDIR")},
                                       Place{nullptr, fallback.c_str()}};
  std::string reasons;
  const auto add_reason = [&](const std::string& reason) {
    reasons += (reasons.empty() ? "" : "; ") + reason;
  };
  for (const Place& place : places) {
    if (place.value == nullptr || *place.value == 0) {
      if (place.variable != nullptr) add_reason(std::string(place.variable) + " is not set");
      continue;
    }
    std::string why;
    const int fd = OpenUserDirectory(place.value, user_directory, why);
    if (fd >= 0) {
      parent = place.value;
      return fd;
    }
    const std::string named = place.variable != nullptr
                                  ? std::string(place.variable) + " (" + Quoted(place.value) + ")"
                                  : Quoted(place.value);
    notes.push_back(named + " " + why + ": the private layer is not made there");
    add_reason(named + " " + why);
  }
  throw std::runtime_error("no safe directory for the private layer (" + reasons +
                           "): set XDG_RUNTIME_DIR or TMPDIR to a directory of your own with "
                           "mode 0700");
}

}  // namespace

PrivateLayer::PrivateLayer(const std::string& fallback) {
  const std::string user_directory =
      std::string(kUserDirectoryPrefix) + std::to_string(::geteuid());
  std::string parent;
  user_fd_ = OpenFirstSafeUserDirectory(fallback, user_directory, parent, notes_);
  if (kSharedFileSystem) RemoveDeadLayers(user_fd_);
  try {
    MakeLayer();
  } catch (const std::runtime_error& error) {
    ::close(user_fd_);
    throw std::runtime_error("can't make the private layer in " + Quoted(parent) + ": " +
                             error.what());
  }
  path_ = parent + (parent.back() == '/' ? "" : "/") + user_directory + "/" + name_;
}

void PrivateLayer::MakeLayer() {
  const auto fail = [&](const char* what) {
    const std::string reason = std::string(what) + ": " + std::strerror(errno);
    if (fd_ >= 0) ::close(fd_);
    if (!name_.empty()) ::unlinkat(user_fd_, name_.c_str(), AT_REMOVEDIR);
    throw std::runtime_error(reason);
  };
  for (int attempt = 0; attempt < 100 && name_.empty(); ++attempt) {
    const std::string name = NewLayerName();
    if (::mkdirat(user_fd_, name.c_str(), 0700) == 0) {
      name_ = name;
    } else if (errno != EEXIST) {
      fail("a new directory");
    }
  }
  if (name_.empty()) fail("no free name");
  fd_ = ::openat(user_fd_, name_.c_str(), kOpenDirectory);
  if (fd_ < 0) fail("its directory");
  if (!IsOwnPrivateDirectory(fd_)) {
    errno = EPERM;
    fail("its directory is not the user's own with mode 0700");
  }
  // The lock, before the marker: a directory with the marker and a free lock is a dead
  // run's. Another start's cleaner may hold it for a moment, looking for the marker. On a
  // file system without locks, no cleaner can take it either: the layer is then removed
  // by its own run only.
  while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
  }
  const int marker =
      ::openat(fd_, kLayerMarkerName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (marker < 0) fail("its marker");
  ::close(marker);
  slot_ = TakeSlot(name_, user_fd_, fd_);
  if (slot_ < 0) {
    ::unlinkat(fd_, kLayerMarkerName, 0);
    errno = EMFILE;
    fail("too many private layers at once");
  }
}

PrivateLayer::~PrivateLayer() {
  // A signal handler may have removed it already; then the slot is free.
  if (g_slots[static_cast<std::size_t>(slot_)].fd.exchange(-1) != -1) {
    RemoveLayerAt(user_fd_, name_.c_str(), fd_);
  }
  ::close(fd_);  // gives the lock back
  ::close(user_fd_);
}

void RemoveLayerNow() noexcept {
  for (LayerSlot& slot : g_slots) {
    const int fd = slot.fd.exchange(-1);
    if (fd == -1) continue;
    RemoveLayerAt(slot.user_fd, slot.name.data(), fd);
  }
}

}  // namespace platform
