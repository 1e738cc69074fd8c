#include "hosts/terminal/real_host.hpp"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace terminal {
namespace {

timespec ToTimespec(std::uint64_t nanos) {
  return timespec{static_cast<time_t>(nanos / 1'000'000'000u),
                  static_cast<long>(nanos % 1'000'000'000u)};
}

}  // namespace

RealHost::RealHost(TerminalSession& session, ColourMode mode, std::unique_ptr<PixelScreen> pixels,
                   std::string_view early_input, picture::BlinkChoice blink, Align align,
                   FrameWriter::Erasing erasing)
    : session_(session),
      writer_(mode, blink.value_or(picture::BlinkMode::kBlink), erasing),
      blink_(blink),
      pixels_(std::move(pixels)),
      align_(align) {
  if (pixels_) session_.SetLeaveBytes(pixels_->LeaveBytes());
  if (!early_input.empty()) {
    decoder_.Feed(
        std::span(reinterpret_cast<const std::uint8_t*>(early_input.data()), early_input.size()),
        HostNowMicros(), events_);
  }
  FitTo(session_.Size());
}

void RealHost::FitTo(TerminalSize size) {
  too_small_ = TooSmall(size);
  if (too_small_) {
    ShowSizeNotice(size);
    return;
  }
  // A terminal one row short (80x24, the common default) shows rows 2-25: the news line
  // is the one row the viewer can do without.
  const bool top_cut = !pixels_ && size.rows < platform::kRows;
  top_row_cut_ = top_row_cut_ || top_cut;
  const int column = align_ == Align::kCentre ? (size.columns - platform::kColumns) / 2 : 0;
  const int row = top_cut ? -1 : align_ == Align::kCentre ? (size.rows - platform::kRows) / 2 : 0;
  writer_.SetOrigin(column, row);
}

bool RealHost::TooSmall(TerminalSize size) {
  if (pixels_) return !pixels_->Resize(size);
  return size.columns < platform::kColumns || size.rows < platform::kRows - 1;
}

bool RealHost::Draw(const platform::Pc& pc, std::uint64_t now_micros) {
  if (too_small_ || !session_.Active()) return false;
  if (pixels_) {
    frame_.clear();
    pixels_->Draw(pc, ShownCells(), CursorShown(), now_micros, frame_);
    if (!frame_.empty()) session_.Write(frame_);
    return true;
  }
  const platform::Vga& vga = pc.Video();
  const FrameSource source{
      std::span<const std::uint8_t, platform::kScreenBytes>(ShownCells().Bytes()),
      std::span<const std::uint8_t, platform::kDacBytes>(vga.Dac()), pc.Console().Cursor(),
      vga.GetCursorShape().Visible() && CursorShown()};
  frame_.clear();
  writer_.SetBlinkMode(picture::ShownBlinkMode(blink_, vga));
  writer_.Write(source, frame_);
  if (!frame_.empty()) session_.Write(frame_);  // an unchanged look sends nothing
  return true;
}

void RealHost::TakeInput(std::uint64_t now_micros, host_common::KeyQueue& keys) {
  decoder_.Expire(now_micros, events_);
  // A break and a suspend act at once; keys go through the queue, so that a pasted line
  // arrives whole instead of losing all but its first 15 keys.
  for (const KeyEvent& event : events_) {
    switch (event.kind) {
      case KeyEvent::Kind::kKey:
        keys.Push(event.key);
        break;
      case KeyEvent::Kind::kBreak:
        keys.NoteBreak();
        break;
      case KeyEvent::Kind::kLookBack:
        TakeLookBackKey(event.look_back);
        break;
      case KeyEvent::Kind::kSuspend:
        session_.Suspend();
        TakeScreenEvents();
        break;
    }
  }
  events_.clear();
}

void RealHost::WaitForInput(std::uint64_t now_micros, std::uint64_t wake_micros) {
  // Wait for input, a wake-up, the deadline, or the end of a lone Esc's timeout.
  if (const auto esc_deadline = decoder_.Deadline()) {
    wake_micros = std::min(wake_micros, *esc_deadline);
  }
  std::array<pollfd, 2> fds{pollfd{session_.InputFd(), POLLIN, 0},
                            pollfd{session_.WakeFd(), POLLIN, 0}};
  timespec timeout{};
  const bool forever = wake_micros == platform::kForever;
  if (!forever && wake_micros > now_micros) timeout = ToTimespec((wake_micros - now_micros) * 1000);
  const int ready = ppoll(fds.data(), fds.size(), forever ? nullptr : &timeout, nullptr);
  if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
    session_.DrainWakeups();
    TakeScreenEvents();
  }
  constexpr short kGone = POLLHUP | POLLERR | POLLNVAL;
  if (ready > 0 && (fds[0].revents & (POLLIN | kGone)) != 0) {
    // A hang-up that no SIGHUP announced is reported at every poll from now on.
    if (!ReadInput() && (fds[0].revents & kGone) != 0) session_.HangUp();
  }
}

void RealHost::TakeScreenEvents() {
  const bool resumed = session_.TakeResumed();
  const bool resized = session_.TakeResized();
  if (!resumed && !resized) return;
  writer_.Invalidate();
  FitTo(session_.Size());
  Redraw();
}

bool RealHost::LookChanged(std::uint64_t now_micros) const {
  return pixels_ && Machine() != nullptr &&
         pixels_->LookChanged(*Machine(), ShownCells(), CursorShown(), now_micros);
}

std::uint64_t RealHost::NextLookChangeMicros(std::uint64_t now_micros) const {
  if (!pixels_ || Machine() == nullptr) return platform::kForever;
  return pixels_->NextLookChangeMicros(*Machine(), ShownCells(), CursorShown(), now_micros);
}

void RealHost::ShowSizeNotice(TerminalSize size) {
  if (pixels_) {
    session_.Write(pixels_->TooSmallNotice(size));
    return;
  }
  std::string notice = "\x1b[0m\x1b[2J\x1b[H\x1b[?25l";
  // Short lines, so that a narrow terminal doesn't break them.
  notice += "zarneview needs at least 80x24.\r\n";
  notice += "This terminal is " + std::to_string(size.columns) + "x" + std::to_string(size.rows) +
            ".\r\nEnlarge it to go on.";
  session_.Write(notice);
}

bool RealHost::ReadInput() {
  std::array<std::uint8_t, 256> buffer{};
  const std::size_t got = session_.Read(buffer);
  if (got == 0) return false;
  decoder_.Feed(std::span(buffer.data(), got), HostNowMicros(), events_);
  return true;
}

}  // namespace terminal
