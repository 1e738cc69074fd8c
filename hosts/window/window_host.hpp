#pragma once
// The window host: the stand-in PC shown in an SDL window, on the real clock, with the keys
// of the window's keyboard.
//
// A picture is drawn when the program waits and the screen, the DAC, the cursor or a blink
// phase that can be seen changed since the last picture: before every delay, retrace wait
// and key wait, at most once a retrace at single keyboard polls and while the program
// writes without waiting, and at each blink phase change while it waits for a key. A
// program that only polls the keyboard, single poll after single poll with the machine
// unchanged and little written between them, is let sleep a few milliseconds inside each
// poll, so that it costs little CPU.
// Closing the window is a Ctrl-Break.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/common/idle_polls.hpp"
#include "hosts/common/key_queue.hpp"
#include "hosts/common/output_tail.hpp"
#include "hosts/common/real_clock.hpp"
#include "hosts/window/key_map.hpp"
#include "picture/screen_frame.hpp"
#include "hosts/window/sdl_window.hpp"
#include "platform/host.hpp"
#include "platform/pc.hpp"

namespace window {

struct Options {
  WindowOptions window{};
  picture::BlinkMode blink = picture::BlinkMode::kBlink;
  std::string font_path = picture::VgaFont::kDefaultPath;
  // After the program ends normally, wait for one key before closing the window (--show).
  bool wait_for_key_at_end = false;
};

// Runs `program` on a new machine in the current directory, in a window, and returns the
// exit code; 2 with a message on standard error when the font or the window can't be had.
// After a stop or a run-time error, the program's message is printed on standard output.
int Run(const Options& options, const platform::ProgramFn& program);

class WindowHost final : public platform::Host {
 public:
  WindowHost(SdlWindow& window, const picture::VgaFont& font, picture::BlinkMode blink);

  std::uint64_t NowMicros() override { return clock_.NowMicros(); }
  std::uint64_t TimeOfDayMicros() override { return host_common::RealClock::TimeOfDayMicros(); }
  void SleepUntil(std::uint64_t deadline_micros) override;
  void WaitForKeys(platform::Keyboard& keyboard, std::uint64_t deadline_micros) override;
  void AfterOutput(const platform::Pc& pc, std::span<const std::uint8_t> bytes) override;
  void Present(const platform::Pc& pc) override;

  std::string EndMessage() const { return tail_.Message(); }

 private:
  void Draw(const platform::Pc& pc, std::uint64_t now_micros);
  void DrawIfChanged(const platform::Pc& pc, std::uint64_t now_micros);
  bool Changed(const platform::Pc& pc, std::uint64_t now_micros) const;
  picture::FrameLook LookOf(const platform::Pc& pc, std::uint64_t now_micros) const;
  // When the picture may next change by itself (a blink phase), or kForever.
  std::uint64_t NextLookChangeMicros(std::uint64_t now_micros) const;
  // Takes SDL's waiting events: keys into the queue, window events acted on.
  void TakeEvents();
  void TakeEvent(const SDL_Event& event);

  SdlWindow& window_;
  const picture::VgaFont& font_;
  picture::BlinkMode blink_ = picture::BlinkMode::kBlink;
  host_common::RealClock clock_;
  host_common::OutputTail tail_;
  KeyTranslator translator_;
  host_common::KeyQueue keys_;
  std::vector<platform::BiosKey> text_keys_;

  const platform::Pc* pc_ = nullptr;  // the machine last shown
  bool drawn_ = false;
  std::uint64_t last_frame_micros_ = 0;
  std::array<std::uint8_t, platform::kScreenBytes> shown_screen_{};
  platform::DacTable shown_dac_{};
  picture::FrameLook shown_look_{};
  picture::RgbImage image_{};

  host_common::IdlePolls idle_;
};

}  // namespace window
