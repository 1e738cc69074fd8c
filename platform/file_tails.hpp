#pragma once
// The last bytes of many files of one directory, as the made pack reads its art's SAUCE
// records: each file opened, its tail read at the size the listing gave, closed. Three
// system calls a file, which is most of the start of a large pack; so they are made by
// a few threads at once, batch after batch, and handed out in the order asked.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace platform {

struct TailRequest {
  const char* name = nullptr;  // in the directory, NUL-terminated
  std::uint64_t size = 0;      // as listed
};

// Hands `take` the place in `requests` and the last `tail_size` bytes (all of it when
// shorter) of each file of the open directory `dir_fd`, in the order of `requests`. A
// file that can't be opened or read whole there (gone, shorter, no longer a file) gets
// nothing.
using FileTailSink = std::function<void(std::size_t place, std::span<const std::uint8_t> tail)>;
void ReadFileTails(int dir_fd, std::span<const TailRequest> requests, std::size_t tail_size,
                   const FileTailSink& take);

}  // namespace platform
