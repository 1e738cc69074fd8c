/*
 * Holds one open descriptor and the size it had at opening. Both readers end in ReadAt, which uses
 * no shared file position, so calls may come in any order.
 */
#include "main/thumbnail_input.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zarne_main {

ThumbnailInput::ThumbnailInput(const std::string& path) {
  // O_NONBLOCK: opening a FIFO waits for a writer without it; a regular file ignores it.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) throw ThumbnailError(std::strerror(errno));
  struct stat info {};
  // The destructor doesn't run when a constructor throws, so the descriptor is closed by hand.
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd_);
    throw ThumbnailError("it is not a regular file");
  }
  size_ = static_cast<std::uint64_t>(info.st_size);
}

ThumbnailInput::~ThumbnailInput() { ::close(fd_); }

std::vector<std::uint8_t> ThumbnailInput::ReadAt(std::uint64_t offset, std::size_t count) const {
  if (offset >= size_) return {};
  // With size 100, offset 90 and count 20 this leaves 10; the check above keeps the subtraction
  // from wrapping.
  count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
  std::vector<std::uint8_t> bytes(count);
  std::size_t got = 0;
  // One pread may deliver less than asked, hence the loop.
  while (got < count) {
    const ssize_t n =
        ::pread(fd_, bytes.data() + got, count - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw ThumbnailError(std::string("it can't be read: ") + std::strerror(errno));
    if (n == 0) break;  // cut meanwhile
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

std::vector<std::uint8_t> ThumbnailInput::ReadEnd(std::size_t count) const {
  // A count beyond the size gives offset 0, not a wrapped one.
  const std::uint64_t taken = std::min<std::uint64_t>(count, size_);
  return ReadAt(size_ - taken, static_cast<std::size_t>(taken));
}

}  // namespace zarne_main
