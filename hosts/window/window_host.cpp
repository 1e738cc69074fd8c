#include "hosts/window/window_host.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <limits>
#include <optional>

#include "hosts/common/program_exit.hpp"

namespace window {
namespace {

constexpr std::uint64_t kRetraceMicros = 1'000'000 / platform::kRetraceHz;
constexpr int kExitNoWindow = 2;

// SDL waits in whole milliseconds: a wait is rounded up, so that it never ends early.
int TimeoutMs(std::uint64_t now_micros, std::uint64_t wake_micros) {
  if (wake_micros == platform::kForever) return -1;
  if (wake_micros <= now_micros) return 0;
  const std::uint64_t ms = (wake_micros - now_micros + 999) / 1000;
  return static_cast<int>(std::min<std::uint64_t>(ms, std::numeric_limits<int>::max()));
}

}  // namespace

WindowHost::WindowHost(SdlWindow& window, const picture::VgaFont& font,
                       picture::BlinkMode blink)
    : window_(window), font_(font), blink_(blink) {}

void WindowHost::SleepUntil(std::uint64_t deadline_micros) {
  idle_.Reset();
  if (pc_ != nullptr) DrawIfChanged(*pc_, NowMicros());
  // A signal (SDL turns SIGINT and SIGTERM into a close of the window) cuts the sleep
  // short; the close is taken at the next key poll.
  while (!clock_.SleepUntil(deadline_micros)) {
  }
}

void WindowHost::WaitForKeys(platform::Keyboard& keyboard, std::uint64_t deadline_micros) {
  std::uint64_t now = NowMicros();
  const bool single_poll = deadline_micros <= now;
  const bool nap = idle_.MayNap(pc_, single_poll);
  if (!single_poll && pc_ != nullptr) DrawIfChanged(*pc_, now);
  const std::uint64_t until =
      !single_poll ? deadline_micros : nap ? now + host_common::IdlePolls::kNapMicros : now;
  for (;;) {
    TakeEvents();
    keys_.Deliver(keyboard);
    if (keyboard.HasKey() || keyboard.BreakPending()) {
      idle_.Reset();
      return;
    }
    now = NowMicros();
    if (now >= until) return;
    // Wake for an event, the deadline, or the next blink phase that shows.
    SdlWindow::WaitForEvent(TimeoutMs(now, std::min(until, NextLookChangeMicros(now))));
    now = NowMicros();
    if (pc_ != nullptr && now - last_frame_micros_ >= kRetraceMicros) DrawIfChanged(*pc_, now);
  }
}

void WindowHost::AfterOutput(const platform::Pc& pc, std::span<const std::uint8_t> bytes) {
  pc_ = &pc;
  tail_.Append(bytes);
  idle_.NoteOutput(bytes.size());
  const std::uint64_t now = NowMicros();
  if (now - last_frame_micros_ >= kRetraceMicros) {
    TakeEvents();  // the window stays alive during long output
    DrawIfChanged(pc, now);
  }
}

void WindowHost::Present(const platform::Pc& pc) {
  pc_ = &pc;
  tail_.Clear();
  // Waits that take time draw what changed before they start; a single poll draws at
  // most once a retrace.
  const std::uint64_t now = NowMicros();
  if (now - last_frame_micros_ >= kRetraceMicros) DrawIfChanged(pc, now);
}

void WindowHost::Draw(const platform::Pc& pc, std::uint64_t now_micros) {
  const picture::FrameLook look = LookOf(pc, now_micros);
  picture::DrawFrame(pc.Screen(), pc.Video(), font_, blink_, look, image_);
  window_.Show(image_);
  shown_screen_ = pc.Screen().Bytes();
  shown_dac_ = pc.Video().Dac();
  shown_look_ = look;
  last_frame_micros_ = now_micros;
  drawn_ = true;
}

void WindowHost::DrawIfChanged(const platform::Pc& pc, std::uint64_t now_micros) {
  if (Changed(pc, now_micros)) Draw(pc, now_micros);
}

bool WindowHost::Changed(const platform::Pc& pc, std::uint64_t now_micros) const {
  return !drawn_ || pc.Screen().Bytes() != shown_screen_ || pc.Video().Dac() != shown_dac_ ||
         LookOf(pc, now_micros) != shown_look_;
}

picture::FrameLook WindowHost::LookOf(const platform::Pc& pc, std::uint64_t now_micros) const {
  return picture::LookAt(now_micros, pc.Screen(), blink_, pc.Console().Cursor(),
                pc.Video().GetCursorShape());
}

std::uint64_t WindowHost::NextLookChangeMicros(std::uint64_t now_micros) const {
  if (pc_ == nullptr) return platform::kForever;
  std::uint64_t next = platform::kForever;
  if (blink_ == picture::BlinkMode::kBlink && picture::HasBlinkingCells(pc_->Screen())) {
    next = std::min(next, picture::NextPhaseChangeMicros(now_micros, picture::kBlinkHalfPeriodFrames));
  }
  if (picture::CursorHasLines(pc_->Video().GetCursorShape())) {
    next = std::min(next, picture::NextPhaseChangeMicros(now_micros, picture::kCursorHalfPeriodFrames));
  }
  return next;
}

void WindowHost::TakeEvents() {
  SdlWindow::PumpEvents();
  SDL_Event event{};
  while (SdlWindow::NextEvent(event)) TakeEvent(event);
}

void WindowHost::TakeEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: keys_.NoteBreak(); break;  // the window closed: a Ctrl-Break
    case SDL_KEYDOWN: {
      const KeyAction action = translator_.KeyDown(event.key.keysym.sym, event.key.keysym.mod);
      switch (action.kind) {
        case KeyAction::Kind::kKey: keys_.Push(action.key); break;
        case KeyAction::Kind::kBreak: keys_.NoteBreak(); break;
        case KeyAction::Kind::kToggleFullscreen:
          if (event.key.repeat == 0) window_.ToggleFullscreen();
          break;
        case KeyAction::Kind::kNone: break;
      }
      break;
    }
    case SDL_TEXTINPUT:
      text_keys_.clear();
      translator_.Text(event.text.text, text_keys_);
      for (const platform::BiosKey key : text_keys_) keys_.Push(key);
      break;
    case SDL_WINDOWEVENT:
      if (drawn_ && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                     event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
        window_.Redraw();
      }
      break;
    default: break;
  }
}

int Run(const Options& options, const platform::ProgramFn& program) {
  // The font comes first: without it there is nothing to show.
  std::optional<picture::VgaFont> font;
  try {
    font = picture::VgaFont::Load(options.font_path);
  } catch (const picture::FontError& error) {
    std::fprintf(stderr, "zarneview: %s\n", error.what());
    return kExitNoWindow;
  }
  int exit_code = platform::kExitNormal;
  std::string message;
  try {
    SdlWindow window(options.window);
    WindowHost host(window, *font, options.blink);
    platform::Pc pc(host);
    exit_code = platform::RunProgram(pc, [&] { program(pc); });
    if (exit_code == platform::kExitNormal && options.wait_for_key_at_end) {
      exit_code = host_common::WaitForKeyAtEnd(host, pc);
    }
    if (host_common::EndsWithMessage(exit_code)) message = host.EndMessage();
  } catch (const std::exception& error) {
    // The window is closed and SDL shut down by now.
    std::fprintf(stderr, "zarneview: %s\n", error.what());
    return kExitNoWindow;
  }
  // The window is closed: the program's message goes where the user started it.
  std::fputs(message.c_str(), stdout);
  std::fflush(stdout);
  return exit_code;
}

}  // namespace window
