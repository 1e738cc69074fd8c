#include "hosts/common/real_clock.hpp"

#include <time.h>

#include <cerrno>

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
  const std::uint64_t until_ns = start_ns_ + deadline_micros * 1000;
  const timespec until{static_cast<time_t>(until_ns / 1'000'000'000u),
                       static_cast<long>(until_ns % 1'000'000'000u)};
  return clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != EINTR;
}

std::uint64_t RealClock::TimeOfDayMicros() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  const auto seconds = static_cast<std::uint64_t>(local.tm_hour * 3600 + local.tm_min * 60 +
                                                  local.tm_sec);
  return seconds * 1'000'000u + static_cast<std::uint64_t>(now.tv_nsec / 1000);
}

}  // namespace host_common
