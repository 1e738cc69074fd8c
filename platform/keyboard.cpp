#include "platform/keyboard.hpp"

namespace platform {

bool Keyboard::Type(BiosKey key) {
  if (count_ == kCapacity) return false;
  ring_[static_cast<std::size_t>((head_ + count_) % kCapacity)] = key;
  ++count_;
  return true;
}

std::optional<BiosKey> Keyboard::Take() {
  if (count_ == 0) return std::nullopt;
  const BiosKey key = ring_[static_cast<std::size_t>(head_)];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return key;
}

}  // namespace platform
