#pragma once
// The graphics probe's way to the real terminal: the session's output, and its input
// waited for in poll on the monotonic clock.

#include "hosts/pixels/graphics_probe.hpp"
#include "hosts/terminal/terminal_session.hpp"

namespace terminal {

class SessionProbeChannel final : public pixels::ProbeChannel {
 public:
  explicit SessionProbeChannel(TerminalSession& session) : session_(session) {}

  void Write(std::string_view bytes) override;
  std::size_t Read(std::span<char> buffer, int timeout_ms) override;
  std::int64_t NowMs() override;

 private:
  TerminalSession& session_;
};

}  // namespace terminal
