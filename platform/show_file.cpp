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

// Reads up to `size` bytes at `offset` (or from where the file stands, for -1); what was
// read, or -1 on a failure.
ssize_t ReadUpTo(int fd, std::uint8_t* out, std::size_t size, off_t offset) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = offset < 0
                          ? ::read(fd, out + got, size - got)
                          : ::pread(fd, out + got, size - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

constexpr int kRowsBetweenKeyChecks = 64;

}  // namespace

HostEntry HostPathEntry(const std::string& path) { return {AT_FDCWD, path, false}; }

FileEnds ReadFileEnds(const HostEntry& entry, std::size_t head_bytes, std::size_t tail_bytes) {
  // A pipe or a device is not even opened: what it gives would be gone for the show.
  FileEnds ends;
  struct stat named {};
  if (::fstatat(entry.dir_fd, entry.name.c_str(), &named,
                entry.no_follow ? AT_SYMLINK_NOFOLLOW : 0) != 0) {
    RaiseRunTimeError(DosErrorOfErrno(errno));
  }
  if (!S_ISREG(named.st_mode)) return ends;
  const HostFile file(entry);
  if (file.fd() < 0) RaiseRunTimeError(DosErrorOfErrno(errno));
  struct stat info {};
  if (::fstat(file.fd(), &info) == 0 && S_ISREG(info.st_mode)) {
    ends.regular = true;
    ends.size = static_cast<std::uint64_t>(info.st_size);
  }
  if (ends.regular) {
    ends.head.resize(head_bytes);
    const ssize_t head = ReadUpTo(file.fd(), ends.head.data(), head_bytes, 0);
    if (head < 0) RaiseRunTimeError(error::kDiskRead);
    ends.head.resize(static_cast<std::size_t>(head));
    const std::size_t tail =
        static_cast<std::size_t>(std::min<std::uint64_t>(ends.size, tail_bytes));
    ends.tail.resize(tail);
    const ssize_t got =
        ReadUpTo(file.fd(), ends.tail.data(), tail, static_cast<off_t>(ends.size - tail));
    if (got < 0) RaiseRunTimeError(error::kDiskRead);
    ends.tail.resize(static_cast<std::size_t>(got));
  }
  return ends;
}

std::vector<std::uint8_t> ReadFileBytes(const HostEntry& entry, std::size_t max_bytes) {
  const HostFile file(entry);
  if (file.fd() < 0) RaiseRunTimeError(DosErrorOfErrno(errno));
  struct stat info {};
  std::size_t wanted = max_bytes;
  if (::fstat(file.fd(), &info) == 0 && S_ISREG(info.st_mode)) {
    wanted = static_cast<std::size_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(info.st_size), max_bytes));
  }
  std::vector<std::uint8_t> bytes(wanted);
  const ssize_t got = ReadUpTo(file.fd(), bytes.data(), wanted, -1);
  if (got < 0) RaiseRunTimeError(error::kDiskRead);
  bytes.resize(static_cast<std::size_t>(got));
  return bytes;
}

void ShowCellRows(Pc& pc, std::span<const std::uint8_t> rows) {
  pc.ClrScr();
  pc.Write("\x1B[0m");  // the rows that scroll in are blank in the plain colour
  const std::size_t count = rows.size() / kRowBytes;
  int y = 1;
  for (std::size_t row = 0; row < count; ++row) {
    pc.Screen().WriteBytes(kRowBytes * static_cast<std::size_t>(y - 1),
                           rows.subspan(row * kRowBytes, kRowBytes));
    if (y < kRows) {
      ++y;
    } else {
      pc.GotoXY(1, kRows);
      pc.Write("\n");  // scrolls, keeping the top row
    }
    if ((row + 1) % kRowsBetweenKeyChecks == 0) {
      pc.CellsWritten();
      if (LeaveKeyTyped(pc)) break;
    }
  }
  pc.GotoXY(1, y);
  pc.CellsWritten();
}

bool CanReadHostFile(const std::string& path) {
  const HostFile file(path);
  struct stat info {};
  return file.fd() >= 0 && ::fstat(file.fd(), &info) == 0 && !S_ISDIR(info.st_mode);
}

void ShowFile(Pc& pc, const std::string& path) { ShowOpenFile(pc, HostFile(path)); }

void ShowFile(Pc& pc, const HostEntry& entry) { ShowOpenFile(pc, HostFile(entry)); }

}  // namespace platform
