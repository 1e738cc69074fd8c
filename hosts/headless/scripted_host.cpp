#include "hosts/headless/scripted_host.hpp"

#include <time.h>

#include <algorithm>
#include <utility>

#include "hosts/headless/screen_dump.hpp"
#include "platform/program_end.hpp"

namespace headless {
namespace {

using platform::kPollMicros;

bool KeyWaiting(const platform::Keyboard& keyboard) {
  return keyboard.HasKey() || keyboard.BreakPending();
}

std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

}  // namespace

ScriptedHost::ScriptedHost(KeyScript script, DumpSink sink, std::uint64_t typing_gap_micros)
    : script_(std::move(script)), sink_(std::move(sink)), typing_gap_micros_(typing_gap_micros) {}

const ScriptToken* ScriptedHost::Upcoming() {
  if (!upcoming_) {
    upcoming_ = script_.Next();
    if (!upcoming_ && !script_.Error().empty()) throw platform::ProgramEnd{kExitBadInput};
  }
  return upcoming_ ? &*upcoming_ : nullptr;
}

std::uint64_t ScriptedHost::TimeOfDayMicros() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  const time_t seconds = now.tv_sec;
  ::localtime_r(&seconds, &local);
  const auto since_midnight =
      static_cast<std::uint64_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
  return since_midnight * 1'000'000 + static_cast<std::uint64_t>(now.tv_nsec / 1000);
}

void ScriptedHost::SleepUntil(std::uint64_t deadline_micros) {
  now_micros_ = std::max(now_micros_, deadline_micros);
}

// Polls fall at now, now + 10 us, ... up to the deadline; each costs one poll's time. The
// polls between tokens find nothing and are skipped over in one step.
void ScriptedHost::WaitForKeys(platform::Keyboard& keyboard, std::uint64_t deadline_micros) {
  const bool forever = deadline_micros == platform::kForever;
  const std::uint64_t last_poll =
      forever ? platform::kForever : std::max(deadline_micros, now_micros_);
  std::uint64_t poll = now_micros_;
  for (;;) {
    if (!KeyWaiting(keyboard)) TakeDueToken(keyboard, poll);
    if (KeyWaiting(keyboard)) {
      now_micros_ = poll + kPollMicros;
      return;
    }
    if (UsedUp()) {
      // Nothing is left to type: this poll and the rest of the wait count as waiting.
      const std::uint64_t needed = CeilDiv(kIdleLimitMicros - idle_micros_, kPollMicros);
      const std::uint64_t polls_left = forever ? needed : (last_poll - poll) / kPollMicros + 1;
      if (needed <= polls_left) EndScript(poll + needed * kPollMicros);
      idle_micros_ += polls_left * kPollMicros;
      now_micros_ = poll + polls_left * kPollMicros;
      return;
    }
    const std::uint64_t due = DueMicros(*Upcoming());
    std::uint64_t next_poll = poll + kPollMicros;
    if (due > next_poll) {
      next_poll = forever ? due : poll + CeilDiv(due - poll, kPollMicros) * kPollMicros;
    }
    if (next_poll > last_poll) {
      now_micros_ = last_poll + kPollMicros;
      return;
    }
    poll = next_poll;
  }
}

std::uint64_t ScriptedHost::DueMicros(const ScriptToken& token) const {
  const std::uint64_t gap = token.kind == TokenKind::kEnd ? 0 : typing_gap_micros_;
  return last_token_micros_ + gap + token.extra_wait_ms * 1000;
}

void ScriptedHost::TakeDueToken(platform::Keyboard& keyboard, std::uint64_t poll_micros) {
  if (UsedUp() || DueMicros(*Upcoming()) > poll_micros) return;
  const ScriptToken token = *std::exchange(upcoming_, std::nullopt);
  last_token_micros_ = poll_micros;
  TakeToken(token, keyboard, poll_micros);
}

void ScriptedHost::TakeToken(const ScriptToken& token, platform::Keyboard& keyboard,
                             std::uint64_t poll_micros) {
  if (look_.Active() && (token.kind == TokenKind::kKey || token.kind == TokenKind::kCtrlBreak)) {
    // Any other key returns to the live screen first; Esc and q go no further.
    look_.Leave();
    if (token.kind == TokenKind::kKey && host_common::LookBack::OnlyLeaves(token.key)) return;
  }
  switch (token.kind) {
    case TokenKind::kKey:
      keyboard.Type(token.key);
      break;
    case TokenKind::kCtrlBreak:
      keyboard.SignalBreak();
      break;
    case TokenKind::kSnap:
      Snap(poll_micros);
      break;
    case TokenKind::kEnd:
      break;
    case TokenKind::kLookBack:
      if (pc_ == nullptr) break;
      look_.Move(token.look_back, pc_->Console().Kept().Count());
      HoldWhileLookingBack(keyboard, poll_micros);
      break;
  }
}

void ScriptedHost::HoldWhileLookingBack(platform::Keyboard& keyboard, std::uint64_t poll_micros) {
  while (look_.Active()) {
    // The program's clock stands: the session can only end here, with the view shown.
    if (UsedUp()) EndScript(poll_micros);
    const ScriptToken token = *std::exchange(upcoming_, std::nullopt);
    TakeToken(token, keyboard, poll_micros);
  }
  last_token_micros_ = poll_micros;
}

const platform::ScreenBuffer& ScriptedHost::ShownCells() const {
  if (look_.Active() || pc_ == nullptr) return view_;
  return pc_->Screen();
}

std::string ScriptedHost::ShownDump(std::uint64_t at_micros) {
  if (!look_.Active()) return FormatDump(*pc_, at_micros);
  look_.Compose(*pc_, view_);
  return FormatDump(*pc_, view_, false, at_micros);
}

void ScriptedHost::EndScript(std::uint64_t end_micros) {
  now_micros_ = end_micros;
  script_ended_ = true;
  throw platform::ProgramEnd{platform::kExitScriptEnded};
}

void ScriptedHost::Snap(std::uint64_t at_micros) {
  if (pc_ == nullptr || dump_failed_) return;
  if (!sink_(ShownDump(at_micros))) {
    dump_failed_ = true;
    throw platform::ProgramEnd{kExitBadInput};
  }
}

bool ScriptedHost::WriteFinalDump() {
  if (dump_failed_) return false;
  if (pc_ != nullptr && !sink_(ShownDump(now_micros_))) dump_failed_ = true;
  return !dump_failed_;
}

}  // namespace headless
