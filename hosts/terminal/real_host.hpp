#pragma once
// The host of a real terminal, on the core of the real-screen hosts: frames of changed
// cells written to the terminal, and the keys read from it. A resize or a resume redraws
// at once; a terminal of 80x24 shows the cells' rows 2-25 (all but the news line); one
// smaller gets a notice instead of the picture, and the keys typed meanwhile wait until
// the picture is back. In a larger terminal the cells stand in the middle (or at the top
// left). Waits for keys block in ppoll on the terminal
// and on the session's wake-ups.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/screen_host.hpp"
#include "hosts/terminal/frame_writer.hpp"
#include "hosts/terminal/key_decoder.hpp"
#include "hosts/terminal/pixel_screen.hpp"
#include "hosts/terminal/terminal_session.hpp"

namespace terminal {

class RealHost final : public host_common::ScreenHost {
 public:
  // `mode` is a resolved colour mode (not kAuto). With `pixels` the machine is shown as a
  // picture instead of cells. `early_input` is what the terminal sent before the host
  // ran (keys typed while it was asked what it shows). `erasing` says whether the cells'
  // frames may paint blanks by erasing them in their background colour.
  RealHost(TerminalSession& session, ColourMode mode, std::unique_ptr<PixelScreen> pixels = nullptr,
           std::string_view early_input = {}, picture::BlinkChoice blink = std::nullopt,
           Align align = Align::kCentre,
           FrameWriter::Erasing erasing = FrameWriter::Erasing::kNone);

  // Whether the screen's top row was ever left out (a terminal of 24 rows).
  bool TopRowCut() const { return top_row_cut_; }

 private:
  bool Draw(const platform::Pc& pc, std::uint64_t now_micros) override;
  void TakeInput(std::uint64_t now_micros, host_common::KeyQueue& keys) override;
  void WaitForInput(std::uint64_t now_micros, std::uint64_t wake_micros) override;
  void TakeScreenEvents() override;
  bool HoldsKeys() const override { return too_small_; }
  bool LookChanged(std::uint64_t now_micros) const override;
  std::uint64_t NextLookChangeMicros(std::uint64_t now_micros) const override;
  // Whether the terminal of `size` is too small for what is shown; lays a picture out.
  bool TooSmall(TerminalSize size);
  // Takes the terminal's size: the notice, or the cells' place.
  void FitTo(TerminalSize size);

  void ShowSizeNotice(TerminalSize size);
  // Whether any input was read.
  bool ReadInput();

  TerminalSession& session_;
  FrameWriter writer_;
  picture::BlinkChoice blink_;  // --blink; none: as the VGA is set
  std::unique_ptr<PixelScreen> pixels_;
  KeyDecoder decoder_;
  Align align_ = Align::kCentre;
  bool too_small_ = false;
  bool top_row_cut_ = false;
  std::string frame_;
  std::vector<KeyEvent> events_;  // decoded, not yet taken
};

}  // namespace terminal
