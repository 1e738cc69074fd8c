#include "platform/show_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/dos_directory.hpp"

namespace platform {
namespace {

// An owned descriptor of a host file.
class HostFile {
 public:
  explicit HostFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  explicit HostFile(const HostEntry& entry)
      : fd_(::openat(entry.dir_fd, entry.name.c_str(),
                     O_RDONLY | O_CLOEXEC | (entry.no_follow ? O_NOFOLLOW : 0))) {}
  ~HostFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

constexpr std::uint8_t kEsc = 27;

// The key check after each piece, so that an endless or huge file (a link to /dev/zero)
// can be left: a Ctrl-Break ends the program here, Esc ends the drawing, other keys are
// dropped. The Esc is typed back into the buffer, so that the key wait at the end of the
// show takes it and ends at once.
bool LeaveKeyTyped(Pc& pc) {
  while (pc.KeyPressed()) {
    const std::uint8_t code = pc.ReadKey();
    if (code == 0) {
      pc.ReadKey();  // an extended key's scan code
    } else if (code == kEsc) {
      pc.Keys().Type(OrdinaryKey(kEsc));
      return true;
    }
  }
  return false;
}

// Clears the screen and draws the open file up to its first byte 26.
void ShowOpenFile(Pc& pc, const HostFile& file) {
  if (file.fd() < 0) RaiseRunTimeError(DosErrorOfErrno(errno));
  pc.ClrScr();
  std::array<std::uint8_t, 4096> buffer{};
  for (;;) {
    const ssize_t got = ::read(file.fd(), buffer.data(), buffer.size());
    if (got < 0) RaiseRunTimeError(error::kDiskRead);
    if (got == 0) return;
    const std::span<const std::uint8_t> chunk(buffer.data(), static_cast<std::size_t>(got));
    const auto end_of_text = std::find(chunk.begin(), chunk.end(), std::uint8_t{26});
    pc.Write(chunk.first(static_cast<std::size_t>(end_of_text - chunk.begin())));
    if (end_of_text != chunk.end() || LeaveKeyTyped(pc)) return;
  }
}

}  // namespace

bool CanReadHostFile(const std::string& path) {
  const HostFile file(path);
  struct stat info {};
  return file.fd() >= 0 && ::fstat(file.fd(), &info) == 0 && !S_ISDIR(info.st_mode);
}

void ShowFile(Pc& pc, const std::string& path) { ShowOpenFile(pc, HostFile(path)); }

void ShowFile(Pc& pc, const HostEntry& entry) { ShowOpenFile(pc, HostFile(entry)); }

}  // namespace platform
