#pragma once
// The art file of --thumbnail, read only where asked. It is opened once and never waited
// on: only a regular file is read (a pipe, a device or a directory is refused), and its
// bytes are taken by positioned reads, so a huge or sparse file costs only what is read.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace zarne_main {

// Why no thumbnail can be made, in words for the user.
class ThumbnailError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ThumbnailInput {
 public:
  // Throws ThumbnailError when `path` can't be opened or is no regular file.
  explicit ThumbnailInput(const std::string& path);
  ~ThumbnailInput();
  ThumbnailInput(const ThumbnailInput&) = delete;
  ThumbnailInput& operator=(const ThumbnailInput&) = delete;

  std::uint64_t Size() const { return size_; }
  // Up to `count` bytes at `offset`, fewer at the file's end; throws ThumbnailError when
  // the read fails.
  std::vector<std::uint8_t> ReadAt(std::uint64_t offset, std::size_t count) const;
  // The last `count` bytes (all of a shorter file).
  std::vector<std::uint8_t> ReadEnd(std::size_t count) const;

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace zarne_main
