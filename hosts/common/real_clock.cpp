#include "hosts/common/real_clock.hpp"

#include <time.h>

#include <cerrno>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace host_common {
namespace {

std::uint64_t MonotonicNanos() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
         static_cast<std::uint64_t>(now.tv_nsec);
}

}  // namespace

RealClock::RealClock() : start_ns_(MonotonicNanos()) {}

std::uint64_t RealClock::NowMicros() const { return (MonotonicNanos() - start_ns_) / 1000; }

bool RealClock::SleepUntil(std::uint64_t deadline_micros) const {
#ifdef __EMSCRIPTEN__
  // In a browser page the wait gives the page back to the browser (the program's stack is
  // put aside meanwhile), in whole milliseconds rounded up so that it never ends early.
  const std::uint64_t now = NowMicros();
  if (deadline_micros > now) {
    emscripten_sleep(static_cast<unsigned>((deadline_micros - now + 999) / 1000));
  }
  return true;
#else
  const std::uint64_t until_ns = start_ns_ + deadline_micros * 1000;
  const timespec until{static_cast<time_t>(until_ns / 1'000'000'000u),
                       static_cast<long>(until_ns % 1'000'000'000u)};
  return clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != EINTR;
#endif
}

std::uint64_t RealClock::TimeOfDayMicros() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  const auto seconds =
      static_cast<std::uint64_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
  return seconds * 1'000'000u + static_cast<std::uint64_t>(now.tv_nsec / 1000);
}

}  // namespace host_common
