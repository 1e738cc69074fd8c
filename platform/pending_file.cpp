#include "platform/pending_file.hpp"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

namespace platform {
namespace {

// What RemovePendingFilesNow() needs, ready before any signal can come. A slot is taken
// while `taken` is set; it names a file while `dir_fd` is not -1, and whoever swaps the
// descriptor out (the owner or the handler) is the one that uses and closes it.
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

struct PendingSlot {
  std::atomic<bool> taken = false;
  std::atomic<int> dir_fd = -1;
  std::array<char, NAME_MAX + 1> name{};
};
constexpr int kSlots = 4;
std::array<PendingSlot, kSlots> g_slots;

}  // namespace

PendingFile::PendingFile(int dir_fd, const std::string& name) {
  Take(::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0), name);
}

PendingFile::PendingFile(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  Take(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), name);
}

void PendingFile::Take(int own_dir_fd, const std::string& name) {
  if (own_dir_fd < 0) return;
  for (int i = 0; i < kSlots && name.size() < NAME_MAX + 1; ++i) {
    PendingSlot& slot = g_slots[static_cast<std::size_t>(i)];
    if (slot.taken.exchange(true)) continue;
    std::memcpy(slot.name.data(), name.c_str(), name.size() + 1);
    slot.dir_fd.store(own_dir_fd);  // published after its name
    slot_ = i;
    return;
  }
  ::close(own_dir_fd);
}

PendingFile::~PendingFile() {
  if (slot_ < 0) return;
  PendingSlot& slot = g_slots[static_cast<std::size_t>(slot_)];
  const int fd = slot.dir_fd.exchange(-1);
  if (fd != -1) ::close(fd);
  slot.taken.store(false);
}

void RemovePendingFilesNow() noexcept {
  for (PendingSlot& slot : g_slots) {
    const int fd = slot.dir_fd.exchange(-1);
    if (fd == -1) continue;
    ::unlinkat(fd, slot.name.data(), 0);
    ::close(fd);
  }
}

}  // namespace platform
