#include "hosts/common/screen_host.hpp"

#include <algorithm>
#include <cstdio>

#include "platform/break_check.hpp"

namespace host_common {
namespace {

constexpr std::uint64_t kRetraceMicros = 1'000'000 / platform::kRetraceHz;

bool KeyWaiting(const platform::Keyboard& keyboard) {
  return keyboard.HasKey() || keyboard.BreakPending();
}

}  // namespace

void ScreenHost::SleepUntil(std::uint64_t deadline_micros) {
  idle_.Reset();
  HoldWhileLookingBack();
  DrawIfChanged(HostNowMicros());
  // A slice at a time, looking for a break between the slices: a break ends the sleep at
  // once (the Pc then ends the run), other keys wait for the program's next poll. A look
  // back asked for meanwhile holds the program here.
  for (;;) {
    if (BreakAsked()) return;
    HoldWhileLookingBack();
    const std::uint64_t end = deadline_micros + held_micros_;
    const std::uint64_t now = HostNowMicros();
    if (now >= end) return;
    // A retrace wait and a short delay are one slice.
    const std::uint64_t wake = end - now < 2 * kBreakLookMicros ? end : now + kBreakLookMicros;
    if (!clock_.SleepUntil(wake)) {
      TakeScreenEvents();  // a resize or a resume redraws at once, then the sleep goes on
    }
  }
}

void ScreenHost::WaitForKeys(platform::Keyboard& keyboard, std::uint64_t deadline_micros) {
  HoldWhileLookingBack();
  // The deadline in the host's time; after a hold, the wait starts again from the
  // program's clock as it stood.
  const auto host_deadline = [&] {
    return deadline_micros == platform::kForever ? platform::kForever
                                                 : deadline_micros + held_micros_;
  };
  std::uint64_t now = HostNowMicros();
  const bool single_poll = host_deadline() <= now;
  const bool nap = idle_.MayNap(pc_ == nullptr ? 0 : pc_->ChangeCount(), single_poll);
  if (!single_poll) DrawIfChanged(now);
  std::uint64_t until = !single_poll ? host_deadline() : nap ? now + IdleNapMicros() : now;
  bool looked = false;
  for (;;) {
    TakeInput(now, keys_);
    AfterInput(now);
    if (HoldWhileLookingBack()) {
      now = HostNowMicros();
      if (!single_poll) until = host_deadline();
    }
    Deliver(keyboard);
    if (KeyWaiting(keyboard)) {
      idle_.Reset();
      return;
    }
    if (looked && now >= until) return;
    // Wake for input, the deadline, or the next moment the picture changes by itself.
    WaitForInput(now, std::min(until, NextLookChangeMicros(now)));
    looked = true;
    now = HostNowMicros();
    // While the program waits only the look can change (a blink phase); what it changed
    // before a single poll waits for the next present.
    if (RetracePassed(now) && LookChanged(now)) DrawNow(now);
  }
}

void ScreenHost::AfterOutput(std::span<const std::uint8_t> bytes) {
  idle_.NoteOutput(bytes.size());
  tail_.Append(bytes);
  const std::uint64_t now = HostNowMicros();
  if (RetracePassed(now)) {
    // The screen stays alive during long output; a look back asked for now holds the
    // program at its next wait.
    TakeScreenEvents();
    TakeInput(now, keys_);
    AfterInput(now);
    DrawIfChanged(now);
  }
}

void ScreenHost::Present() {
  tail_.Clear();
  TakeScreenEvents();
  // Waits that take time draw what changed before they start; a single poll draws at
  // most once a retrace, so that output with a key check between its lines costs a frame
  // a retrace, not one a line.
  const std::uint64_t now = HostNowMicros();
  if (RetracePassed(now)) DrawIfChanged(now);
}

bool ScreenHost::BreakAsked() {
  const std::uint64_t now = HostNowMicros();
  if (now - break_looked_micros_ >= kBreakLookMicros) {
    break_looked_micros_ = now;
    LookForInput(now);
    TakeInput(now, keys_);
    AfterInput(now);
  }
  return keys_.BreakNoted();
}

void ScreenHost::Redraw() {
  drawn_ = false;
  DrawNow(HostNowMicros());
}

void ScreenHost::TakeLookBackKey(LookBackKey key) {
  if (pc_ == nullptr) return;
  if (look_.Active() && keys_.Taken() != keys_at_look_) look_.Leave();
  keys_at_look_ = keys_.Taken();
  look_.Move(key, pc_->Console().Kept().Count());
  keys_.HoldLeavingKey(look_.Active());
  ++look_moves_;
}

const platform::ScreenBuffer& ScreenHost::ShownCells() const {
  return look_.Active() || pc_ == nullptr ? view_ : pc_->Screen();
}

void ScreenHost::AfterInput(std::uint64_t now_micros) {
  if (look_.Active() && keys_.Taken() != keys_at_look_) {
    look_.Leave();
    ++look_moves_;
  }
  if (look_moves_ != shown_look_moves_) DrawNow(now_micros);
}

bool ScreenHost::HoldWhileLookingBack() {
  if (!look_.Active()) return false;
  const std::uint64_t start = HostNowMicros();
  std::uint64_t now = start;
  if (!drawn_ || look_moves_ != shown_look_moves_) DrawNow(now);
  while (look_.Active()) {
    WaitForInput(now, NextLookChangeMicros(now));
    now = HostNowMicros();
    TakeInput(now, keys_);
    AfterInput(now);
    if (look_.Active() && RetracePassed(now) && LookChanged(now)) DrawNow(now);
  }
  held_micros_ += HostNowMicros() - start;
  return true;
}

void ScreenHost::Deliver(platform::Keyboard& keyboard) {
  if (HoldsKeys()) {
    keys_.DeliverBreak(keyboard);
  } else {
    keys_.Deliver(keyboard);
  }
}

bool ScreenHost::RetracePassed(std::uint64_t now_micros) const {
  return now_micros - last_frame_micros_ >= kRetraceMicros;
}

std::uint64_t ScreenHost::Changes() const { return pc_->ChangeCount() + look_moves_; }

void ScreenHost::DrawIfChanged(std::uint64_t now_micros) {
  if (pc_ == nullptr) return;
  if (!drawn_ || Changes() != shown_changes_ || LookChanged(now_micros)) DrawNow(now_micros);
}

void ScreenHost::DrawNow(std::uint64_t now_micros) {
  if (pc_ == nullptr) return;
  last_frame_micros_ = now_micros;
  const std::uint64_t changes = Changes();
  if (look_.Active()) look_.Compose(*pc_, view_);
  shown_look_moves_ = look_moves_;
  drawn_ = Draw(*pc_, now_micros);
  shown_changes_ = changes;
}

ScreenRunResult RunOnScreen(ScreenHost& host, const platform::ProgramFn& program,
                            bool wait_for_key_at_end) {
  ScreenRunResult result;
  platform::Pc pc(host);
  const platform::ScopedBreakCheck break_check([&host] { return host.BreakAsked(); });
  result.exit_code = platform::RunProgram(pc, [&] { program(pc); });
  if (result.exit_code == platform::kExitNormal && wait_for_key_at_end) {
    host.Present();
    platform::Keyboard& keyboard = pc.Keys();
    while (!KeyWaiting(keyboard)) host.WaitForKeys(keyboard, platform::kForever);
    result.exit_code = keyboard.BreakPending() ? platform::kExitCtrlBreak : platform::kExitNormal;
  }
  const int code = result.exit_code;
  if (code == 1 || code == 2 || code == platform::kExitRunTimeError) {
    result.message = host.EndMessage();
  }
  return result;
}

int FinishRun(const ScreenRunResult& result) {
  std::fputs(result.message.c_str(), stdout);
  std::fflush(stdout);
  return result.exit_code;
}

}  // namespace host_common
