#pragma once
// What a host supplies to the stand-in PC, in three roles: a clock, a key source and a
// display. Each is narrow; the display's methods all do nothing by default, so a host
// without a screen (a test, a tool) leaves it alone. The program never sees the host; it
// sees only the Pc.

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

class Clock {
 public:
  virtual ~Clock() = default;

  // Microseconds since the machine was switched on.
  virtual std::uint64_t NowMicros() = 0;
  // The wall-clock time of day in microseconds since midnight: the random generator's seed.
  virtual std::uint64_t TimeOfDayMicros() = 0;
  // Waits until the clock reads `deadline_micros` (a delay or a retrace wait). Keys that
  // arrive meanwhile are left for a later poll. A host whose break check asks to break
  // may end the wait early: the Pc then ends the run (EndOnBreak).
  virtual void SleepUntil(std::uint64_t deadline_micros) = 0;
};

class KeySource {
 public:
  virtual ~KeySource() = default;

  // Waits until a key is in `keyboard` (or a Ctrl-Break is noted) or the clock reads
  // `deadline_micros`, moving the keys that arrive into the keyboard. A deadline not later
  // than now is one single poll. kForever waits for a key.
  virtual void WaitForKeys(Keyboard& keyboard, std::uint64_t deadline_micros) = 0;
};

class Display {
 public:
  virtual ~Display() = default;

  // The machine to show, handed over once, when it is switched on; it outlives every
  // later call.
  virtual void Attach(const Pc& /*pc*/) {}
  // The machine has new output (`bytes` went through the console driver; empty for a
  // clear screen or a block move into the cells); a display may show it now, at most
  // once a retrace.
  virtual void AfterOutput(std::span<const std::uint8_t> /*bytes*/) {}
  // The program is about to wait: the display shows the machine state as it stands.
  virtual void Present() {}
};

// A host that plays all three roles in one object.
class Host : public Clock, public KeySource, public Display {};

// The roles a machine runs on; one object may play several.
struct HostRoles {
  HostRoles(Clock& clock_role, KeySource& key_role, Display& display_role)
      : clock(clock_role), keys(key_role), display(display_role) {}
  // A host of all three roles plays each of them.
  HostRoles(Host& host) : clock(host), keys(host), display(host) {}

  Clock& clock;
  KeySource& keys;
  Display& display;
};

}  // namespace platform
