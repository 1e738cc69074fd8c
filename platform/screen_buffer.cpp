#include "platform/screen_buffer.hpp"

#include <algorithm>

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

}  // namespace platform
