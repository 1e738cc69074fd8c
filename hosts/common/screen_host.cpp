#include "hosts/common/screen_host.hpp"

#include <algorithm>
#include <cstdio>

namespace host_common {
namespace {

constexpr std::uint64_t kRetraceMicros = 1'000'000 / platform::kRetraceHz;

bool KeyWaiting(const platform::Keyboard& keyboard) {
  return keyboard.HasKey() || keyboard.BreakPending();
}

}  // namespace

void ScreenHost::SleepUntil(std::uint64_t deadline_micros) {
  idle_.Reset();
  DrawIfChanged(NowMicros());
  while (!clock_.SleepUntil(deadline_micros)) {
    TakeScreenEvents();  // a resize or a resume redraws at once, then the sleep goes on
  }
}

void ScreenHost::WaitForKeys(platform::Keyboard& keyboard, std::uint64_t deadline_micros) {
  std::uint64_t now = NowMicros();
  const bool single_poll = deadline_micros <= now;
  const bool nap = idle_.MayNap(pc_ == nullptr ? 0 : pc_->ChangeCount(), single_poll);
  if (!single_poll) DrawIfChanged(now);
  const std::uint64_t until =
      !single_poll ? deadline_micros : nap ? now + IdleNapMicros() : now;
  bool looked = false;
  for (;;) {
    TakeInput(now, keys_);
    keys_.Deliver(keyboard);
    if (KeyWaiting(keyboard)) {
      idle_.Reset();
      return;
    }
    if (looked && now >= until) return;
    // Wake for input, the deadline, or the next moment the picture changes by itself.
    WaitForInput(now, std::min(until, NextLookChangeMicros(now)));
    looked = true;
    now = NowMicros();
    // While the program waits only the look can change (a blink phase); what it changed
    // before a single poll waits for the next present.
    if (RetracePassed(now) && LookChanged(now)) DrawNow(now);
  }
}

void ScreenHost::AfterOutput(std::span<const std::uint8_t> bytes) {
  idle_.NoteOutput(bytes.size());
  tail_.Append(bytes);
  const std::uint64_t now = NowMicros();
  if (RetracePassed(now)) {
    // The screen stays alive during long output.
    TakeScreenEvents();
    TakeInput(now, keys_);
    DrawIfChanged(now);
  }
}

void ScreenHost::Present() {
  tail_.Clear();
  TakeScreenEvents();
  // Waits that take time draw what changed before they start; a single poll draws at
  // most once a retrace, so that output with a key check between its lines costs a frame
  // a retrace, not one a line.
  const std::uint64_t now = NowMicros();
  if (RetracePassed(now)) DrawIfChanged(now);
}

void ScreenHost::Redraw() {
  drawn_ = false;
  DrawNow(NowMicros());
}

bool ScreenHost::RetracePassed(std::uint64_t now_micros) const {
  return now_micros - last_frame_micros_ >= kRetraceMicros;
}

void ScreenHost::DrawIfChanged(std::uint64_t now_micros) {
  if (pc_ == nullptr) return;
  if (!drawn_ || pc_->ChangeCount() != shown_changes_ || LookChanged(now_micros)) {
    DrawNow(now_micros);
  }
}

void ScreenHost::DrawNow(std::uint64_t now_micros) {
  if (pc_ == nullptr) return;
  last_frame_micros_ = now_micros;
  const std::uint64_t changes = pc_->ChangeCount();
  drawn_ = Draw(*pc_, now_micros);
  shown_changes_ = changes;
}

ScreenRunResult RunOnScreen(ScreenHost& host, const platform::ProgramFn& program,
                            bool wait_for_key_at_end) {
  ScreenRunResult result;
  platform::Pc pc(host);
  result.exit_code = platform::RunProgram(pc, [&] { program(pc); });
  if (result.exit_code == platform::kExitNormal && wait_for_key_at_end) {
    host.Present();
    platform::Keyboard& keyboard = pc.Keys();
    while (!KeyWaiting(keyboard)) host.WaitForKeys(keyboard, platform::kForever);
    result.exit_code =
        keyboard.BreakPending() ? platform::kExitCtrlBreak : platform::kExitNormal;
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
