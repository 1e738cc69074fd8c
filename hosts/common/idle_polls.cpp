#include "hosts/common/idle_polls.hpp"

#include <utility>

namespace host_common {

bool IdlePolls::MayNap(const platform::Pc* pc, bool single_poll) {
  const bool wrote_much = std::exchange(output_since_poll_, 0) >= kBusyOutputBytes;
  if (!single_poll || (pc != nullptr && (StateChanged(*pc) || wrote_much))) {
    busy_polls_ = 0;
    return false;
  }
  return ++busy_polls_ > kBusyPolls;
}

bool IdlePolls::StateChanged(const platform::Pc& pc) {
  const platform::CursorPosition cursor = pc.Console().Cursor();
  if (cursor == polled_cursor_ && pc.Screen().Bytes() == polled_screen_ &&
      pc.Video().Dac() == polled_dac_) {
    return false;
  }
  polled_cursor_ = cursor;
  polled_screen_ = pc.Screen().Bytes();
  polled_dac_ = pc.Video().Dac();
  return true;
}

}  // namespace host_common
