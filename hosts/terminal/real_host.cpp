#include "hosts/terminal/real_host.hpp"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace terminal {
namespace {

constexpr std::uint64_t kRetraceMicros = 1'000'000 / platform::kRetraceHz;

timespec ToTimespec(std::uint64_t nanos) {
  return timespec{static_cast<time_t>(nanos / 1'000'000'000u),
                  static_cast<long>(nanos % 1'000'000'000u)};
}

}  // namespace

RealHost::RealHost(TerminalSession& session, ColourMode mode)
    : session_(session), writer_(mode) {
  const TerminalSize size = session_.Size();
  if (size.columns < platform::kColumns || size.rows < platform::kRows) {
    too_small_ = true;
    ShowSizeNotice(size);
  }
}

std::uint64_t RealHost::NowMicros() { return clock_.NowMicros(); }

std::uint64_t RealHost::TimeOfDayMicros() { return host_common::RealClock::TimeOfDayMicros(); }

void RealHost::SleepUntil(std::uint64_t deadline_micros) {
  idle_.Reset();
  if (pc_ != nullptr && ScreenChanged(*pc_)) Draw(*pc_);
  while (!clock_.SleepUntil(deadline_micros)) {
    TakeTerminalEvents();  // a resize or a resume redraws at once, then the sleep goes on
  }
}

void RealHost::WaitForKeys(platform::Keyboard& keyboard, std::uint64_t deadline_micros) {
  std::uint64_t now = NowMicros();
  const bool single_poll = deadline_micros <= now;
  const bool nap = idle_.MayNap(pc_, single_poll);
  if (!single_poll && pc_ != nullptr && ScreenChanged(*pc_)) Draw(*pc_);
  const std::uint64_t until =
      !single_poll ? deadline_micros : nap ? now + host_common::IdlePolls::kNapMicros : now;
  bool polled = false;
  for (;;) {
    decoder_.Expire(now, events_);
    Deliver(keyboard);
    if (keyboard.HasKey() || keyboard.BreakPending()) {
      idle_.Reset();
      return;
    }
    if (polled && now >= until) return;
    // Wait for input, a wake-up, the deadline, or the end of a lone Esc's timeout.
    std::uint64_t wake_at = until;
    if (const auto esc_deadline = decoder_.Deadline()) wake_at = std::min(wake_at, *esc_deadline);
    std::array<pollfd, 2> fds{pollfd{session_.InputFd(), POLLIN, 0},
                              pollfd{session_.WakeFd(), POLLIN, 0}};
    timespec timeout{};
    const bool forever = wake_at == platform::kForever;
    if (!forever && wake_at > now) timeout = ToTimespec((wake_at - now) * 1000);
    const int ready = ppoll(fds.data(), fds.size(), forever ? nullptr : &timeout, nullptr);
    polled = true;
    if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
      session_.DrainWakeups();
      TakeTerminalEvents();
    }
    constexpr short kGone = POLLHUP | POLLERR | POLLNVAL;
    if (ready > 0 && (fds[0].revents & (POLLIN | kGone)) != 0) {
      // A hang-up that no SIGHUP announced is reported at every poll from now on.
      if (!ReadInput(keyboard) && (fds[0].revents & kGone) != 0) session_.HangUp();
    }
    now = NowMicros();
  }
}

void RealHost::AfterOutput(const platform::Pc& pc, std::span<const std::uint8_t> bytes) {
  pc_ = &pc;
  idle_.NoteOutput(bytes.size());
  tail_.Append(bytes);
  if (NowMicros() - last_frame_micros_ >= kRetraceMicros) {
    TakeTerminalEvents();
    if (ScreenChanged(pc)) Draw(pc);
  }
}

void RealHost::Present(const platform::Pc& pc) {
  pc_ = &pc;
  tail_.Clear();
  TakeTerminalEvents();
  // Waits that take time draw what changed before they start; a single poll draws at
  // most once a retrace, so that output with a key check between its lines costs a frame
  // a retrace, not one a line.
  if (NowMicros() - last_frame_micros_ >= kRetraceMicros && ScreenChanged(pc)) Draw(pc);
}

void RealHost::Draw(const platform::Pc& pc) {
  last_frame_micros_ = NowMicros();
  if (too_small_ || !session_.Active()) return;
  const platform::Vga& vga = pc.Video();
  const FrameSource source{
      std::span<const std::uint8_t, platform::kScreenBytes>(pc.Screen().Bytes()),
      std::span<const std::uint8_t, platform::kDacBytes>(vga.Dac()),
      pc.Console().Cursor(), vga.GetCursorShape().Visible()};
  frame_.clear();
  writer_.Write(source, frame_);
  session_.Write(frame_);
  shown_screen_ = pc.Screen().Bytes();
  shown_dac_ = vga.Dac();
  shown_cursor_ = source.cursor;
  shown_cursor_visible_ = source.cursor_visible;
  drawn_ = true;
}

bool RealHost::ScreenChanged(const platform::Pc& pc) const {
  if (!drawn_) return true;
  const bool visible = pc.Video().GetCursorShape().Visible();
  return visible != shown_cursor_visible_ || (visible && pc.Console().Cursor() != shown_cursor_) ||
         pc.Screen().Bytes() != shown_screen_ || pc.Video().Dac() != shown_dac_;
}

void RealHost::TakeTerminalEvents() {
  const bool resumed = session_.TakeResumed();
  const bool resized = session_.TakeResized();
  if (!resumed && !resized) return;
  const TerminalSize size = session_.Size();
  too_small_ = size.columns < platform::kColumns || size.rows < platform::kRows;
  writer_.Invalidate();
  drawn_ = false;
  if (too_small_) {
    ShowSizeNotice(size);
  } else if (pc_ != nullptr) {
    Draw(*pc_);
  }
}

void RealHost::ShowSizeNotice(TerminalSize size) {
  std::string notice = "\x1b[0m\x1b[2J\x1b[H\x1b[?25l";
  // Short lines, so that a narrow terminal doesn't break them.
  notice += "zarneview needs at least 80x25.\r\n";
  notice += "This terminal is " + std::to_string(size.columns) + "x" + std::to_string(size.rows) +
            ".\r\nEnlarge it to go on.";
  session_.Write(notice);
}

bool RealHost::ReadInput(platform::Keyboard& keyboard) {
  std::array<std::uint8_t, 256> buffer{};
  const std::size_t got = session_.Read(buffer);
  if (got == 0) return false;
  decoder_.Feed(std::span(buffer.data(), got), NowMicros(), events_);
  Deliver(keyboard);
  return true;
}

void RealHost::Deliver(platform::Keyboard& keyboard) {
  // Keys go through the queue, so that a pasted line arrives whole instead of losing all
  // but its first 15 keys; a break and a suspend act at once.
  for (const KeyEvent& event : events_) {
    switch (event.kind) {
      case KeyEvent::Kind::kKey: keys_.Push(event.key); break;
      case KeyEvent::Kind::kBreak: keys_.NoteBreak(); break;
      case KeyEvent::Kind::kSuspend:
        session_.Suspend();
        TakeTerminalEvents();
        break;
    }
  }
  events_.clear();
  keys_.Deliver(keyboard);
}

}  // namespace terminal
