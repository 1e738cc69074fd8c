#include "hosts/common/idle_polls.hpp"

#include <utility>

namespace host_common {

bool IdlePolls::MayNap(std::uint64_t change_count, bool single_poll) {
  const bool wrote_much = std::exchange(output_since_poll_, 0) >= kBusyOutputBytes;
  // The machine is compared from single poll to single poll.
  if (!single_poll || std::exchange(polled_changes_, change_count) != change_count || wrote_much) {
    busy_polls_ = 0;
    return false;
  }
  return ++busy_polls_ > kBusyPolls;
}

}  // namespace host_common
