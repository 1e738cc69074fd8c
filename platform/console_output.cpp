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

// The column count after `bytes`, from `column` before them. Only what follows the last
// CR matters, and there every byte moves the count by +1, -1 or 0: a sum, in any order,
// taken modulo 256 as the count is, here 16 bytes at a time. The text path must not slow
// down for a count that only a TAB reads.
std::uint8_t Advance(std::uint8_t column, std::span<const std::uint8_t> bytes) {
  const void* last_cr = memrchr(bytes.data(), kCarriageReturn, bytes.size());
  if (last_cr != nullptr) {
    column = 0;
    bytes = bytes.subspan(
        static_cast<std::size_t>(static_cast<const std::uint8_t*>(last_cr) - bytes.data()) + 1);
  }
  // 16 counts side by side in the compiler's vectors; a comparison gives -1 where it holds.
  using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
  Bytes16 counts{};
  std::size_t at = 0;
  for (; at + sizeof(Bytes16) <= bytes.size(); at += sizeof(Bytes16)) {
    Bytes16 block;
    std::memcpy(&block, bytes.data() + at, sizeof block);
    counts -= reinterpret_cast<Bytes16>(block >= 0x20);
    counts += reinterpret_cast<Bytes16>(block == kDelete);
    counts += reinterpret_cast<Bytes16>(block == kBackspace);
  }
  for (std::size_t i = 0; i < sizeof(Bytes16); ++i) {
    column = static_cast<std::uint8_t>(column + counts[i]);
  }
  for (; at < bytes.size(); ++at) column = static_cast<std::uint8_t>(column + Step(bytes[at]));
  return column;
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
