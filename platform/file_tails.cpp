#include "platform/file_tails.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <vector>

namespace platform {
namespace {

// Enough files in a batch for the threads to pay for themselves; a batch's tails are
// all that is kept at once.
constexpr std::size_t kBatch = 2048;
constexpr std::size_t kFilesPerThread = 128;
#ifdef __EMSCRIPTEN__
constexpr unsigned kMaxThreads = 1;  // the page's build has no threads
#else
constexpr unsigned kMaxThreads = 4;
#endif

// The tail of one file into `out` (tail_size bytes of room); its length, or -1.
long ReadTail(int dir_fd, const TailRequest& request, std::size_t tail_size, std::uint8_t* out) {
  const int fd = ::openat(dir_fd, request.name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  const std::size_t wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(request.size, tail_size));
  std::size_t got = 0;
  while (got < wanted) {
    const ssize_t n =
        ::pread(fd, out + got, wanted - got, static_cast<off_t>(request.size - wanted + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return got == wanted ? static_cast<long>(got) : -1;
}

}  // namespace

void ReadFileTails(int dir_fd, std::span<const TailRequest> requests, std::size_t tail_size,
                   const FileTailSink& take) {
  const std::size_t batch = std::min(kBatch, requests.size());
  std::vector<std::uint8_t> tails(batch * tail_size);
  std::vector<long> lengths(batch);
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  for (std::size_t first = 0; first < requests.size(); first += batch) {
    const std::size_t count = std::min(batch, requests.size() - first);
    const auto read_part = [&](std::size_t from, std::size_t to) {
      for (std::size_t i = from; i < to; ++i) {
        lengths[i] = ReadTail(dir_fd, requests[first + i], tail_size, &tails[i * tail_size]);
      }
    };
    const std::size_t threads = std::min<std::size_t>(
        {kMaxThreads, hardware, std::max<std::size_t>(1, count / kFilesPerThread)});
    std::vector<std::thread> helpers;
    const std::size_t share = (count + threads - 1) / threads;
    for (std::size_t t = 1; t < threads; ++t) {
      helpers.emplace_back(read_part, std::min(count, t * share), std::min(count, (t + 1) * share));
    }
    read_part(0, std::min(count, share));
    for (std::thread& helper : helpers) helper.join();
    for (std::size_t i = 0; i < count; ++i) {
      if (lengths[i] >= 0) {
        take(first + i, std::span<const std::uint8_t>(&tails[i * tail_size],
                                                      static_cast<std::size_t>(lengths[i])));
      }
    }
  }
}

}  // namespace platform
