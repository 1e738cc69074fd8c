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

using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

// A byte moves the count by 1, and by one less for each of these that holds: it is below
// 0x20, it is DEL, it is BS. Here for 16 bytes in the compiler's vectors, where a
// comparison gives -1 (255) where it holds: the lanes' sum of the -1s, so that 16 bytes
// move the count by 16 plus the sum.
Bytes16 LessThanOne(Bytes16 block) {
  return reinterpret_cast<Bytes16>(block < 0x20) + reinterpret_cast<Bytes16>(block == kDelete) +
         reinterpret_cast<Bytes16>(block == kBackspace);
}

// The sum of 16 byte counts, modulo 256: in 16-bit lanes of two words, added by one
// multiply (no lane's sum reaches the next).
std::uint8_t Sum(Bytes16 counts) {
  std::uint64_t words[2];
  std::memcpy(words, &counts, sizeof words);
  constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FFu;
  const std::uint64_t lanes = (words[0] & kEvenBytes) + ((words[0] >> 8) & kEvenBytes) +
                              (words[1] & kEvenBytes) + ((words[1] >> 8) & kEvenBytes);
  return static_cast<std::uint8_t>((lanes * 0x0001000100010001u) >> 48);
}

Bytes16 Block(const std::uint8_t* at) {
  Bytes16 block;
  std::memcpy(&block, at, sizeof block);
  return block;
}

// The column count after `bytes`, from `column` before them. Only what follows the last
// CR matters, and there every byte moves the count by +1, -1 or 0: a sum, in any order,
// taken modulo 256 as the count is, here 32 bytes at a time in two chains. The text path
// must not slow down for a count that only a TAB reads: a line's writes are short, so the
// last bytes are a block too (the last 16, with the lanes already counted left out) and
// the lanes are added once a write.
std::uint8_t Advance(std::uint8_t column, std::span<const std::uint8_t> bytes) {
  const void* last_cr = memrchr(bytes.data(), kCarriageReturn, bytes.size());
  if (last_cr != nullptr) {
    column = 0;
    bytes = bytes.subspan(
        static_cast<std::size_t>(static_cast<const std::uint8_t*>(last_cr) - bytes.data()) + 1);
  }
  const std::size_t size = bytes.size();
  if (size < sizeof(Bytes16)) {
    for (const std::uint8_t byte : bytes) column = static_cast<std::uint8_t>(column + Step(byte));
    return column;
  }
  const std::uint8_t* const data = bytes.data();
  Bytes16 even{};
  Bytes16 odd{};
  std::size_t at = 0;
  for (; at + 2 * sizeof(Bytes16) <= size; at += 2 * sizeof(Bytes16)) {
    even += LessThanOne(Block(data + at));
    odd += LessThanOne(Block(data + at + sizeof(Bytes16)));
  }
  if (at + sizeof(Bytes16) <= size) {
    even += LessThanOne(Block(data + at));
    at += sizeof(Bytes16);
  }
  if (at < size) {
    // The last 16 bytes, of which those in front of `at` were counted.
    static constexpr Bytes16 kLane = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const auto counted = static_cast<std::uint8_t>(sizeof(Bytes16) - (size - at));
    odd += LessThanOne(Block(data + size - sizeof(Bytes16))) &
           reinterpret_cast<Bytes16>(kLane >= counted);
  }
  return static_cast<std::uint8_t>(column + size + Sum(even + odd));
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
