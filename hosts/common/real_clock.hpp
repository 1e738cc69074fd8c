#pragma once
// The real clock of the hosts that show the machine on a real screen: microseconds since
// the machine was switched on (the clock's creation), on the monotonic clock, and the
// time of day of the wall clock for the random generator's seed.

#include <cstdint>

namespace host_common {

class RealClock {
 public:
  RealClock();

  std::uint64_t NowMicros() const;
  // Sleeps until the clock reads `deadline_micros`; returns false when a signal cut the
  // sleep short (the caller may handle what the signal noted and sleep again).
  bool SleepUntil(std::uint64_t deadline_micros) const;

  // The local time of day in microseconds since midnight.
  static std::uint64_t TimeOfDayMicros();

 private:
  std::uint64_t start_ns_ = 0;
};

}  // namespace host_common
