#include "platform/dos_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/program_end.hpp"

namespace platform {
namespace {

// Every open: not inherited by children, never a controlling terminal, and no wait on a
// pipe (O_NONBLOCK is dropped again once the file is known to be regular).
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

[[noreturn]] void RaiseErrno(int fallback, ErrorPlace where = {}) {
  RaiseRunTimeError(DosErrorOfErrno(errno, fallback), where);
}

}  // namespace

DosFile::~DosFile() { CloseQuietly(); }

DosFile::DosFile(DosFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      access_(other.access_),
      position_(std::exchange(other.position_, 0)),
      look_(std::exchange(other.look_, {})) {}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    CloseQuietly();
    fd_ = std::exchange(other.fd_, -1);
    access_ = other.access_;
    position_ = std::exchange(other.position_, 0);
    look_ = std::exchange(other.look_, {});
  }
  return *this;
}

void DosFile::CloseQuietly() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  position_ = 0;
  look_ = {};
}

void DosFile::OpenEntry(const HostEntry& entry, int flags, unsigned create_mode,
                        FileAccess access) {
  CloseQuietly();
  const int fd = ::openat(entry.dir_fd, entry.name.c_str(),
                          flags | kOpenFlags | (entry.no_follow ? O_NOFOLLOW : 0),
                          static_cast<mode_t>(create_mode));
  if (fd < 0) RaiseErrno(error::kAccessDenied);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    RaiseRunTimeError(error::kAccessDenied);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  access_ = access;
  position_ = 0;
}

void DosFile::Open(const DosDirectory& dir, std::string_view dos_name, FileAccess access) {
  if (access == FileAccess::kReadOnly) {
    const std::optional<HostEntry> entry = dir.Find(dos_name);
    if (!entry) RaiseRunTimeError(error::kFileNotFound);
    OpenEntry(*entry, O_RDONLY, 0, access);
    look_ = entry->look;
    return;
  }
  // Writing: on the drive, to the layer's copy.
  const HostEntry entry{dir.RootFd(), dir.NameForWrite(dos_name), true};
  OpenEntry(entry, access == FileAccess::kWriteOnly ? O_WRONLY : O_RDWR, 0, access);
}

void DosFile::Create(const DosDirectory& dir, std::string_view dos_name) {
  // O_NOFOLLOW: a symbolic link in the name's place fails (ELOOP: error 5) instead of
  // creating or cutting the file it points to. The file is cut only once it is known to
  // be a regular file.
  // A new file is made with O_EXCL, so nothing put there meanwhile is taken over.
  const DosDirectory::CreateTarget target = dir.TargetForCreate(dos_name);
  OpenEntry({dir.RootFd(), target.name, true}, O_RDWR | O_CREAT | (target.exists ? 0 : O_EXCL),
            target.mode, FileAccess::kReadWrite);
  // An empty file is left as it is: cutting it changes nothing, and some file systems
  // write a file that was cut out to the disk at its close, which costs a large write.
  if (Size() > 0 && ::ftruncate(fd_, 0) != 0) {
    const int truncate_errno = errno;
    CloseQuietly();
    RaiseRunTimeError(DosErrorOfErrno(truncate_errno, error::kDiskWrite));
  }
}

void DosFile::OpenForAppend(const DosDirectory& dir, std::string_view dos_name) {
  OpenEntry({dir.RootFd(), dir.NameForWrite(dos_name), true}, O_WRONLY, 0, FileAccess::kWriteOnly);
  const off_t end = ::lseek(fd_, 0, SEEK_END);
  if (end < 0) {
    const int seek_errno = errno;
    CloseQuietly();
    RaiseRunTimeError(DosErrorOfErrno(seek_errno, error::kDiskRead));
  }
  position_ = static_cast<std::uint64_t>(end);
}

void DosFile::RequireOpen() const {
  if (fd_ < 0) RaiseRunTimeError(error::kFileNotOpen);
}

void DosFile::Close() {
  RequireOpen();
  const int fd = std::exchange(fd_, -1);
  position_ = 0;
  look_ = {};
  // The descriptor is gone whatever close reports; EINTR is not a failure on Linux.
  if (::close(fd) != 0 && errno != EINTR) RaiseErrno(error::kDiskWrite);
}

std::size_t DosFile::Read(std::span<std::uint8_t> out) {
  RequireOpen();
  if (access_ == FileAccess::kWriteOnly) RaiseRunTimeError(error::kNotOpenForInput);
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::read(fd_, out.data() + done, out.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseErrno(error::kDiskRead);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
    position_ += static_cast<std::uint64_t>(n);
  }
  return done;
}

void DosFile::Write(std::span<const std::uint8_t> bytes) {
  RequireOpen();
  if (access_ == FileAccess::kReadOnly) RaiseRunTimeError(error::kNotOpenForOutput);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseErrno(error::kDiskWrite);
    }
    if (n == 0) RaiseRunTimeError(error::kDiskWrite);
    done += static_cast<std::size_t>(n);
    position_ += static_cast<std::uint64_t>(n);
  }
}

std::uint64_t DosFile::Size() const {
  RequireOpen();
  struct stat info {};
  if (::fstat(fd_, &info) != 0) RaiseErrno(error::kDiskRead);
  return static_cast<std::uint64_t>(info.st_size);
}

void DosFile::Rewind() {
  RequireOpen();
  if (::lseek(fd_, 0, SEEK_SET) != 0) RaiseErrno(error::kDiskRead);
  position_ = 0;
}

void DosFile::Sync() {
  RequireOpen();
  if (::fsync(fd_) != 0) RaiseErrno(error::kDiskWrite);
}

}  // namespace platform
