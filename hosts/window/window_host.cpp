#include "hosts/window/window_host.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <optional>

#include "hosts/common/layer_signals.hpp"
#include "picture/text_look.hpp"
#include "platform/escaped_text.hpp"

namespace window {
namespace {

constexpr int kExitNoWindow = 2;

// SDL waits in whole milliseconds: a wait is rounded up, so that it never ends early.
int TimeoutMs(std::uint64_t now_micros, std::uint64_t wake_micros) {
  if (wake_micros == platform::kForever) return -1;
  if (wake_micros <= now_micros) return 0;
  const std::uint64_t ms = (wake_micros - now_micros + 999) / 1000;
  return static_cast<int>(std::min<std::uint64_t>(ms, std::numeric_limits<int>::max()));
}

// The notches of a wheel event, up positive, whichever way the system turns the wheel.
int WheelNotches(const SDL_MouseWheelEvent& wheel) {
  return wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
}

// A message on standard error. It may quote what came from outside (a font's path, the
// system's words), so it is escaped: no control code in it reaches the terminal.
void PrintError(const char* message) {
  std::fprintf(stderr, "zarneview: %s\n", platform::EscapedText(message).c_str());
}

}  // namespace

WindowHost::WindowHost(SdlWindow& window, const picture::VgaFont& font, picture::BlinkChoice blink)
    : window_(window), font_(font), blink_(blink) {}

bool WindowHost::Draw(const platform::Pc& pc, std::uint64_t now_micros) {
  const picture::FrameLook look = LookOf(pc, now_micros);
  if (!Drawn()) picture_.Forget();
  const auto bands = picture_.Update(ShownCells(), pc.Video(), font_,
                                     picture::ShownBlinkMode(blink_, pc.Video()), look);
  window_.Show(picture_.Image(), bands);
  shown_look_ = look;
  return true;
}

void WindowHost::TakeInput(std::uint64_t /*now_micros*/, host_common::KeyQueue& keys) {
  SdlWindow::PumpEvents();
  SDL_Event event{};
  while (SdlWindow::NextEvent(event)) TakeEvent(event, keys);
}

void WindowHost::WaitForInput(std::uint64_t now_micros, std::uint64_t wake_micros) {
  // A signal (SDL turns SIGINT and SIGTERM into a close of the window) ends the wait; the
  // close is taken with the next input.
  SdlWindow::WaitForEvent(TimeoutMs(now_micros, wake_micros));
}

bool WindowHost::LookChanged(std::uint64_t now_micros) const {
  return Machine() != nullptr && LookOf(*Machine(), now_micros) != shown_look_;
}

picture::FrameLook WindowHost::LookOf(const platform::Pc& pc, std::uint64_t now_micros) const {
  return picture::LookAt(now_micros, ShownCells(), picture::ShownBlinkMode(blink_, pc.Video()),
                         pc.Console().Cursor(), ShownCursorShape(pc),
                         picture::CellHeightOf(pc.Video()));
}

platform::CursorShape WindowHost::ShownCursorShape(const platform::Pc& pc) const {
  // A shape whose start line has bit 5 set shows no cursor, as on the VGA.
  return CursorShown() ? pc.Video().GetCursorShape() : platform::CursorShape{0x20, 0};
}

std::uint64_t WindowHost::NextLookChangeMicros(std::uint64_t now_micros) const {
  const platform::Pc* pc = Machine();
  if (pc == nullptr) return platform::kForever;
  return picture::NextLookChangeMicros(now_micros, ShownCells(),
                                       picture::ShownBlinkMode(blink_, pc->Video()),
                                       ShownCursorShape(*pc), picture::CellHeightOf(pc->Video()));
}

void WindowHost::TakeEvent(const SDL_Event& event, host_common::KeyQueue& keys) {
  switch (event.type) {
    case SDL_QUIT:
      keys.NoteBreak();
      break;  // the window closed: a Ctrl-Break
    case SDL_KEYDOWN: {
      const KeyAction action = translator_.KeyDown(event.key.keysym.sym, event.key.keysym.mod);
      switch (action.kind) {
        case KeyAction::Kind::kKey:
          keys.Push(action.key);
          break;
        case KeyAction::Kind::kBreak:
          keys.NoteBreak();
          break;
        case KeyAction::Kind::kLookBack:
          TakeLookBackKey(action.look_back);
          break;
        case KeyAction::Kind::kToggleFullscreen:
          if (event.key.repeat == 0) window_.ToggleFullscreen();
          break;
        case KeyAction::Kind::kNone:
          break;
      }
      break;
    }
    case SDL_TEXTINPUT:
      text_keys_.clear();
      translator_.Text(event.text.text, text_keys_);
      for (const platform::BiosKey key : text_keys_) keys.Push(key);
      break;
    case SDL_MOUSEWHEEL:
      // Each notch up looks a few rows further back; down comes forward again.
      for (int notch = 0; notch < std::abs(WheelNotches(event.wheel)); ++notch) {
        TakeLookBackKey(WheelNotches(event.wheel) > 0 ? host_common::LookBackKey::kWheelUp
                                                      : host_common::LookBackKey::kWheelDown);
      }
      break;
    case SDL_WINDOWEVENT:
      if (Drawn() && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                      event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
        window_.Redraw();
      }
      break;
    default:
      break;
  }
}

int Run(const Options& options, const platform::ProgramFn& program) {
  // The font comes first: without it there is nothing to show.
  std::optional<picture::VgaFont> font;
  try {
    font = picture::VgaFont::Load(options.font_path);
  } catch (const picture::FontError& error) {
    PrintError(error.what());
    return kExitNoWindow;
  }
  host_common::ScreenRunResult result;
  try {
    SdlWindow window(options.window);
    WindowHost host(window, *font, options.blink);
    result = host_common::RunOnScreen(host, program, options.wait_for_key_at_end);
  } catch (const std::exception& error) {
    // The window is closed and SDL shut down by now.
    PrintError(error.what());
    return kExitNoWindow;
  }
  // SDL no longer turns SIGINT and SIGTERM into a close of the window: from here they end
  // the process as the other ending signals do, the layer and a commit's new file removed.
  host_common::RemoveLayerOnEndingSignals(false);
  // The window is closed: the program's message goes where the user started it.
  return host_common::FinishRun(result);
}

}  // namespace window
