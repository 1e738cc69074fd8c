#include "hosts/terminal/session_probe_channel.hpp"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cstdint>

namespace terminal {

void SessionProbeChannel::Write(std::string_view bytes) { session_.Write(bytes); }

std::size_t SessionProbeChannel::Read(std::span<char> buffer, int timeout_ms) {
  pollfd input{session_.InputFd(), POLLIN, 0};
  if (::poll(&input, 1, std::max(timeout_ms, 0)) <= 0) return 0;
  return session_.Read(std::span(reinterpret_cast<std::uint8_t*>(buffer.data()), buffer.size()));
}

std::int64_t SessionProbeChannel::NowMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

}  // namespace terminal
