#pragma once
// The headless host's machine side: a virtual clock and a key script, with dumps written
// through a sink. The clock starts at 0 and moves only when the program waits.
//
// The look-back tokens move the host's view over the rows kept above the screen, as the
// real screens' look-back keys do: while the view is up the program is held at the wait
// that took the token and its clock stands; the tokens behind it are taken one after the
// other, snaps dump the view, and the first key token (or ctrl-break) returns to the live
// screen and reaches the program, its typing gap counted from there.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/look_back.hpp"
#include "hosts/headless/key_script.hpp"
#include "platform/host.hpp"
#include "platform/pc.hpp"

namespace headless {

// The typing gap: a token is taken at least this long after the one before it (and the
// first one this long after the start).
inline constexpr std::uint64_t kTypingGapMicros = 100'000;
// Once the script is used up, the session ends after the program has waited for keys
// this long.
inline constexpr std::uint64_t kIdleLimitMicros = 1'000'000;
// The exit code of a dump file that can't be written (as for a bad command line).
inline constexpr int kExitBadInput = 2;

class ScriptedHost final : public platform::Host {
 public:
  // Receives each dump block; returns false when it could not store it.
  using DumpSink = std::function<bool(std::string_view)>;

  // `typing_gap_micros` replaces kTypingGapMicros (for tests and fuzzing only).
  ScriptedHost(KeyScript script, DumpSink sink, std::uint64_t typing_gap_micros = kTypingGapMicros);

  // The machine that snaps and the final dump show: its display is the dump.
  void Attach(const platform::Pc& pc) override { pc_ = &pc; }

  std::uint64_t NowMicros() override { return now_micros_; }
  std::uint64_t TimeOfDayMicros() override;
  void SleepUntil(std::uint64_t deadline_micros) override;
  void WaitForKeys(platform::Keyboard& keyboard, std::uint64_t deadline_micros) override;

  // Appends the final dump; false when the sink failed.
  bool WriteFinalDump();
  // Whether the session ended because the script ran out (exit code 124).
  bool ScriptEnded() const { return script_ended_; }
  // Whether a dump could not be stored (the session then ends with exit code 2).
  bool DumpFailed() const { return dump_failed_; }
  // What stopped the script at a bad token (the session then ends with exit code 2); the
  // script was checked before, so only a key file changed since can do it.
  const std::string& ScriptError() const { return script_.Error(); }
  // The cells the host shows: the machine's, or the view looked back at.
  const platform::ScreenBuffer& ShownCells() const;

 private:
  // The token to be taken next, read when first needed; null once the script is used up.
  const ScriptToken* Upcoming();
  bool UsedUp() { return Upcoming() == nullptr; }
  std::uint64_t DueMicros(const ScriptToken& token) const;
  // At a poll at `poll_micros` that found no key: takes the next token if it is due.
  void TakeDueToken(platform::Keyboard& keyboard, std::uint64_t poll_micros);
  [[noreturn]] void EndScript(std::uint64_t end_micros);
  void Snap(std::uint64_t at_micros);
  std::string ShownDump(std::uint64_t at_micros);
  // Takes `token` at the poll at `poll_micros`.
  void TakeToken(const ScriptToken& token, platform::Keyboard& keyboard, std::uint64_t poll_micros);
  // The view is up: the tokens that follow are taken at once until it goes.
  void HoldWhileLookingBack(platform::Keyboard& keyboard, std::uint64_t poll_micros);

  KeyScript script_;
  std::optional<ScriptToken> upcoming_;
  DumpSink sink_;
  std::uint64_t typing_gap_micros_;
  const platform::Pc* pc_ = nullptr;
  std::uint64_t now_micros_ = 0;
  std::uint64_t last_token_micros_ = 0;
  // Time spent waiting for keys since the script was used up.
  std::uint64_t idle_micros_ = 0;
  bool script_ended_ = false;
  bool dump_failed_ = false;
  host_common::LookBack look_;
  platform::ScreenBuffer view_;
};

}  // namespace headless
