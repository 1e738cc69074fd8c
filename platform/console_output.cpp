#include "platform/console_output.hpp"

#include <array>
#include <cstring>

namespace platform {
namespace {

constexpr std::uint8_t kEndOfText = 26;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kDelete = 127;
constexpr int kTabWidth = 8;

// How one byte moves the column count: +1, -1 (as 255) or 0.
constexpr std::uint8_t Step(std::uint8_t byte) {
  return static_cast<std::uint8_t>((byte >= 0x20) - (byte == kDelete) - (byte == kBackspace));
}

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x80 * kOnes;

// The top bit of each byte of `word` that is 0, exactly.
constexpr std::uint64_t ZeroBytes(std::uint64_t word) {
  return ~(((word & ~kHighBits) + ~kHighBits) | word) & kHighBits;
}

// The sum of the top bits of the bytes (0 to 8).
constexpr int CountTopBits(std::uint64_t bits) {
  return static_cast<int>(((bits >> 7) * kOnes) >> 56);
}

// How 8 bytes move the column count, all at once.
int Steps(std::uint64_t word) {
  const std::uint64_t printable = (((word & ~kHighBits) + 0x60 * kOnes) | word) & kHighBits;
  const std::uint64_t down = ZeroBytes(word ^ (kBackspace * kOnes));
  const std::uint64_t held = ZeroBytes(word ^ (kDelete * kOnes));
  return CountTopBits(printable) - CountTopBits(down | held);
}

// The column count after `bytes`, from `column` before them. Only what follows the last
// CR matters, and there every byte moves the count by +1, -1 or 0: a sum, in any order,
// taken modulo 256 as the count is, here 8 bytes at a time. The text path must not slow
// down for a count that only a TAB reads.
std::uint8_t Advance(std::uint8_t column, std::span<const std::uint8_t> bytes) {
  const void* last_cr = memrchr(bytes.data(), kCarriageReturn, bytes.size());
  if (last_cr != nullptr) {
    column = 0;
    bytes = bytes.subspan(static_cast<std::size_t>(static_cast<const std::uint8_t*>(last_cr) -
                                                   bytes.data()) + 1);
  }
  int count = column;
  std::size_t at = 0;
  for (; at + sizeof(std::uint64_t) <= bytes.size(); at += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    count += Steps(word);
  }
  for (; at < bytes.size(); ++at) count += static_cast<std::int8_t>(Step(bytes[at]));
  return static_cast<std::uint8_t>(count);
}

}  // namespace

void ConsoleOutput::Write(std::string_view text) {
  Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void ConsoleOutput::Write(std::span<const std::uint8_t> bytes) {
  static constexpr std::array<std::uint8_t, kTabWidth> kSpaces = {' ', ' ', ' ', ' ',
                                                                 ' ', ' ', ' ', ' '};
  for (;;) {
    const std::size_t taken = driver_.WriteUpToTabOrEndOfText(bytes);
    column_ = Advance(column_, bytes.first(taken));
    if (taken == bytes.size() || bytes[taken] == kEndOfText) return;
    const int spaces = kTabWidth - column_ % kTabWidth;
    driver_.Write(std::span(kSpaces).first(static_cast<std::size_t>(spaces)));
    column_ = static_cast<std::uint8_t>(column_ + spaces);
    bytes = bytes.subspan(taken + 1);
  }
}

}  // namespace platform
