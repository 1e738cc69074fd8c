/*
 * Walks a directory through a descriptor of its own; a failed open leaves the stream null, which
 * reads as an empty directory.
 */
#include "platform/directory_stream.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <string_view>

namespace platform {

DirectoryStream::DirectoryStream(int dir_fd) {
  const int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  dir_.reset(::fdopendir(fd));
  // fdopendir owns the descriptor only on success.
  if (!dir_) ::close(fd);
}

const dirent* DirectoryStream::Next() {
  if (!dir_) return nullptr;
  // The entry is readdir's storage, valid only until the next call.
  while (const dirent* entry = ::readdir(dir_.get())) {
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") return entry;
  }
  return nullptr;
}

int DirectoryStream::Fd() const { return dir_ ? ::dirfd(dir_.get()) : -1; }

}  // namespace platform
