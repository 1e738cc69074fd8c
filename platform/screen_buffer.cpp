#include "platform/screen_buffer.hpp"

#include <algorithm>
#include <cstring>

namespace platform {

ScreenBuffer::ScreenBuffer() { Fill(' ', 0x07); }

void ScreenBuffer::WriteBytes(std::size_t offset, std::span<const std::uint8_t> bytes) {
  ++writes_;
  if (offset >= kScreenBytes) return;
  const std::size_t n = std::min(bytes.size(), kScreenBytes - offset);
  std::copy_n(bytes.begin(), n, bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
}

void ScreenBuffer::Fill(std::uint8_t character, std::uint8_t attribute) {
  ++writes_;
  for (std::size_t i = 0; i < kScreenBytes; i += 2) {
    bytes_[i] = character;
    bytes_[i + 1] = attribute;
  }
}

std::uint64_t ScreenBuffer::Fingerprint() const {
  // FNV-1a over 64-bit words, each folded once more so that every bit of a word reaches
  // the high bits.
  std::uint64_t hash = 14695981039346656037u;
  for (std::size_t i = 0; i < kScreenBytes; i += sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes_.data() + i, sizeof word);
    hash = (hash ^ word ^ (word >> 29)) * 1099511628211u;
  }
  return hash ^ (hash >> 32);
}

}  // namespace platform
