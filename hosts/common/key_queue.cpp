#include "hosts/common/key_queue.hpp"

#include <utility>

#include "hosts/common/look_back.hpp"

namespace host_common {

void KeyQueue::Push(platform::BiosKey key) {
  ++taken_;
  if (std::exchange(leaving_key_held_, false) && LookBack::OnlyLeaves(key)) return;
  if (keys_.size() < kMaxWaitingKeys) keys_.push_back(key);
}

void KeyQueue::DeliverBreak(platform::Keyboard& keyboard) {
  if (break_noted_) {
    keyboard.SignalBreak();
    break_noted_ = false;
  }
}

void KeyQueue::Deliver(platform::Keyboard& keyboard) {
  DeliverBreak(keyboard);
  while (!keys_.empty() && keyboard.Type(keys_.front())) keys_.pop_front();
}

}  // namespace host_common
