#pragma once
// The window host: the stand-in PC shown in an SDL window, on the core of the real-screen
// hosts, with the keys of the window's keyboard. The picture is the VGA's: rasterised, with
// the blink and cursor phases of the moment, so that a phase change that shows draws a new
// picture while the program waits. Only the text rows that changed are drawn again and
// sent to the window (the news line: one row of 25). Closing the window is a Ctrl-Break.

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/common/screen_host.hpp"
#include "hosts/window/key_map.hpp"
#include "hosts/window/sdl_window.hpp"
#include "picture/kept_frame.hpp"
#include "picture/screen_frame.hpp"

namespace window {

struct Options {
  WindowOptions window{};
  picture::BlinkChoice blink;
  std::string font_path = picture::VgaFont::kDefaultPath;
  // After the program ends normally, wait for one key before closing the window (--show).
  bool wait_for_key_at_end = false;
};

// Runs `program` on a new machine in the current directory, in a window, and returns the
// exit code; 2 with a message on standard error when the font or the window can't be had.
// After a stop or a run-time error, the program's message is printed on standard output.
int Run(const Options& options, const platform::ProgramFn& program);

class WindowHost final : public host_common::ScreenHost {
 public:
  WindowHost(SdlWindow& window, const picture::VgaFont& font, picture::BlinkChoice blink);

 private:
  bool Draw(const platform::Pc& pc, std::uint64_t now_micros) override;
  void TakeInput(std::uint64_t now_micros, host_common::KeyQueue& keys) override;
  void WaitForInput(std::uint64_t now_micros, std::uint64_t wake_micros) override;
  bool LookChanged(std::uint64_t now_micros) const override;
  std::uint64_t NextLookChangeMicros(std::uint64_t now_micros) const override;

  picture::FrameLook LookOf(const platform::Pc& pc, std::uint64_t now_micros) const;
  platform::CursorShape ShownCursorShape(const platform::Pc& pc) const;
  void TakeEvent(const SDL_Event& event, host_common::KeyQueue& keys);

  SdlWindow& window_;
  const picture::VgaFont& font_;
  picture::BlinkChoice blink_;
  KeyTranslator translator_;
  std::vector<platform::BiosKey> text_keys_;
  picture::FrameLook shown_look_{};
  picture::KeptFrame picture_{};
};

}  // namespace window
