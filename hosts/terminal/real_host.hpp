#pragma once
// The host of a real terminal, on the core of the real-screen hosts: frames of changed
// cells written to the terminal, and the keys read from it. A resize or a resume redraws
// at once; a terminal smaller than 80x25 gets a notice instead of the picture, and the
// keys typed meanwhile wait until the picture is back. In a larger terminal the picture
// stands in the middle (or at the top left). Waits for keys block in ppoll on the
// terminal and on the session's wake-ups.

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/common/screen_host.hpp"
#include "hosts/terminal/frame_writer.hpp"
#include "hosts/terminal/key_decoder.hpp"
#include "hosts/terminal/terminal_session.hpp"

namespace terminal {

class RealHost final : public host_common::ScreenHost {
 public:
  // `mode` is a resolved colour mode (not kAuto).
  RealHost(TerminalSession& session, ColourMode mode,
           picture::BlinkMode blink = picture::BlinkMode::kBlink, Align align = Align::kCentre);

 private:
  bool Draw(const platform::Pc& pc, std::uint64_t now_micros) override;
  void TakeInput(std::uint64_t now_micros, host_common::KeyQueue& keys) override;
  void WaitForInput(std::uint64_t now_micros, std::uint64_t wake_micros) override;
  void TakeScreenEvents() override;
  bool HoldsKeys() const override { return too_small_; }

  // Takes the terminal's size: the notice, or the picture's place.
  void FitTo(TerminalSize size);
  void ShowSizeNotice(TerminalSize size);
  // Whether any input was read.
  bool ReadInput();

  TerminalSession& session_;
  FrameWriter writer_;
  KeyDecoder decoder_;
  Align align_ = Align::kCentre;
  bool too_small_ = false;
  std::string frame_;
  std::vector<KeyEvent> events_;  // decoded, not yet taken
};

}  // namespace terminal
