#include "platform/kept_rows.hpp"

#include <cstring>

namespace platform {

void KeptRows::Keep(const std::uint8_t* row) {
  std::size_t slot = 0;
  if (count_ < kCapacity) {
    slot = count_++;
    if (bytes_.size() < count_ * kRowBytes) bytes_.resize(count_ * kRowBytes);
  } else {
    slot = first_;
    first_ = (first_ + 1) % kCapacity;
  }
  std::memcpy(bytes_.data() + slot * kRowBytes, row, kRowBytes);
}

void KeptRows::Clear() {
  first_ = 0;
  count_ = 0;
}

std::span<const std::uint8_t, kRowBytes> KeptRows::Row(std::size_t index) const {
  const std::size_t slot = (first_ + index) % kCapacity;
  return std::span<const std::uint8_t, kRowBytes>(bytes_.data() + slot * kRowBytes, kRowBytes);
}

}  // namespace platform
