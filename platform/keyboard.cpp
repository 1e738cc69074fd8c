#include "platform/keyboard.hpp"

#include <array>

namespace platform {

namespace scan {

std::uint8_t OfLetter(char letter) {
  // The letter keys in the order a..z, as the PC keyboard's rows place them.
  static constexpr std::array<std::uint8_t, 26> kLetterScan{30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                            36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                            31, 20, 22, 47, 17, 45, 21, 44};
  if (letter >= 'a' && letter <= 'z') return kLetterScan[static_cast<std::size_t>(letter - 'a')];
  if (letter >= 'A' && letter <= 'Z') return kLetterScan[static_cast<std::size_t>(letter - 'A')];
  return 0;
}

}  // namespace scan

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
