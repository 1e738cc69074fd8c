#pragma once
// What a host supplies to the stand-in PC: a clock, a key source and a place to show the
// machine state. Every method but the clock has a do-nothing default, so a test host costs
// nothing. The program never sees the host; it sees only the Pc.

#include <cstdint>
#include <span>

namespace platform {

class Pc;
class Keyboard;

inline constexpr std::uint64_t kForever = UINT64_MAX;
// One keyboard poll of the virtual clock.
inline constexpr std::uint64_t kPollMicros = 10;
// The display's vertical retrace: 70 frames a second.
inline constexpr std::uint64_t kRetraceHz = 70;

class Host {
 public:
  virtual ~Host() = default;

  // Microseconds since the machine was switched on.
  virtual std::uint64_t NowMicros() = 0;
  // The wall-clock time of day in microseconds since midnight: the random generator's seed.
  virtual std::uint64_t TimeOfDayMicros() = 0;

  // Waits until the clock reads `deadline_micros` (a delay or a retrace wait). Keys that
  // arrive meanwhile are left for a later poll.
  virtual void SleepUntil(std::uint64_t deadline_micros) = 0;

  // Waits until a key is in `keyboard` (or a Ctrl-Break is noted) or the clock reads
  // `deadline_micros`, moving the keys that arrive into the keyboard. A deadline not later
  // than now is one single poll. kForever waits for a key.
  virtual void WaitForKeys(Keyboard& keyboard, std::uint64_t deadline_micros) = 0;

  // The machine has new output (`bytes` went through the console driver; empty for a
  // clear screen); a host may show it now, at most once a retrace.
  virtual void AfterOutput(const Pc& /*pc*/, std::span<const std::uint8_t> /*bytes*/) {}
  // The program is about to wait: the host shows the machine state as it stands.
  virtual void Present(const Pc& /*pc*/) {}
};

}  // namespace platform
