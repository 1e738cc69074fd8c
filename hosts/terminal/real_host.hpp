#pragma once
// The Host of a real terminal: the real clock, the keys read from the terminal, and the
// machine's screen presented in frames.
//
// A frame is drawn when the program waits and the screen, the DAC, the cursor or its
// visibility changed since the last frame: before every delay, retrace wait and key wait,
// and at most once a retrace (1/70 s) at single keyboard polls and while the program
// writes without waiting. Waits block in the kernel (clock_nanosleep, ppoll), so a waiting
// program costs no CPU. A program that only polls the keyboard, single poll after single
// poll with the machine unchanged and little written between them, is let sleep a few
// milliseconds inside each poll; a key that arrives meanwhile ends the poll at once.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/common/idle_polls.hpp"
#include "hosts/common/key_queue.hpp"
#include "hosts/common/output_tail.hpp"
#include "hosts/common/real_clock.hpp"
#include "hosts/terminal/frame_writer.hpp"
#include "hosts/terminal/key_decoder.hpp"
#include "hosts/terminal/terminal_session.hpp"
#include "platform/host.hpp"
#include "platform/pc.hpp"

namespace terminal {

class RealHost final : public platform::Host {
 public:

  // `mode` is a resolved colour mode (not kAuto).
  RealHost(TerminalSession& session, ColourMode mode);

  std::uint64_t NowMicros() override;
  std::uint64_t TimeOfDayMicros() override;
  void SleepUntil(std::uint64_t deadline_micros) override;
  void WaitForKeys(platform::Keyboard& keyboard, std::uint64_t deadline_micros) override;
  void AfterOutput(const platform::Pc& pc, std::span<const std::uint8_t> bytes) override;
  void Present(const platform::Pc& pc) override;

  // What the program wrote for its end (see OutputTail).
  std::string EndMessage() const { return tail_.Message(); }

 private:
  void Draw(const platform::Pc& pc);
  bool ScreenChanged(const platform::Pc& pc) const;
  void TakeTerminalEvents();
  void ShowSizeNotice(TerminalSize size);
  // Whether any input was read.
  bool ReadInput(platform::Keyboard& keyboard);
  void Deliver(platform::Keyboard& keyboard);

  TerminalSession& session_;
  FrameWriter writer_;
  KeyDecoder decoder_;
  host_common::OutputTail tail_;
  host_common::RealClock clock_;

  const platform::Pc* pc_ = nullptr;  // the machine last shown, for redraws while waiting
  bool drawn_ = false;
  bool too_small_ = false;
  std::uint64_t last_frame_micros_ = 0;
  std::array<std::uint8_t, platform::kScreenBytes> shown_screen_{};
  platform::DacTable shown_dac_{};
  platform::CursorPosition shown_cursor_{};
  bool shown_cursor_visible_ = false;

  host_common::IdlePolls idle_;
  std::string frame_;
  std::vector<KeyEvent> events_;  // decoded, not yet delivered
  host_common::KeyQueue keys_;
};

}  // namespace terminal
