#include "platform/screen_buffer.hpp"

#include <algorithm>
#include <cstring>

namespace platform {

ScreenBuffer::ScreenBuffer() { Fill(' ', 0x07); }

void ScreenBuffer::WriteBytes(std::size_t offset, std::span<const std::uint8_t> bytes) {
  Settle();
  ++writes_;
  if (offset >= kScreenBytes) return;
  const std::size_t n = std::min(bytes.size(), kScreenBytes - offset);
  std::copy_n(bytes.begin(), n, bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
}

void ScreenBuffer::Fill(std::uint8_t character, std::uint8_t attribute) {
  ++writes_;
  first_row_ = 0;  // every row alike: no order to keep
  for (std::size_t i = 0; i < kScreenBytes; i += 2) {
    bytes_[i] = character;
    bytes_[i + 1] = attribute;
  }
}

void ScreenBuffer::SettleRows() const {
  std::uint8_t* const bytes = bytes_.data();
  const std::size_t top = kRowBytes * static_cast<std::size_t>(first_row_);
  std::array<std::uint8_t, kScreenBytes> rows_above;  // the stored rows that go to the end
  std::memcpy(rows_above.data(), bytes, top);
  std::memmove(bytes, bytes + top, kScreenBytes - top);
  std::memcpy(bytes + (kScreenBytes - top), rows_above.data(), top);
  first_row_ = 0;
}

std::uint64_t ScreenBuffer::Fingerprint() const {
  // FNV-1a over 64-bit words, each folded once more so that every bit of a word reaches
  // the high bits; row by row in screen order (a row is 20 words).
  static_assert(kRowBytes % sizeof(std::uint64_t) == 0);
  std::uint64_t hash = 14695981039346656037u;
  for (int y = 1; y <= kRows; ++y) {
    const std::uint8_t* const row =
        bytes_.data() + kRowBytes * static_cast<std::size_t>(StoredRowIndex(y));
    for (std::size_t i = 0; i < kRowBytes; i += sizeof(std::uint64_t)) {
      std::uint64_t word = 0;
      std::memcpy(&word, row + i, sizeof word);
      hash = (hash ^ word ^ (word >> 29)) * 1099511628211u;
    }
  }
  return hash ^ (hash >> 32);
}

}  // namespace platform
