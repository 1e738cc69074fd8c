#include "platform/console_output.hpp"

#include <algorithm>
#include <array>

namespace platform {
namespace {

constexpr std::uint8_t kEndOfText = 26;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kDelete = 127;
constexpr int kTabWidth = 8;

// The column count after `bytes`, from `column` before them. Only what follows the last
// CR matters, and there every byte moves the count by +1, -1 or 0: a sum, in any order.
std::uint8_t Advance(std::uint8_t column, std::span<const std::uint8_t> bytes) {
  const auto last_cr = std::find(bytes.rbegin(), bytes.rend(), kCarriageReturn);
  if (last_cr != bytes.rend()) {
    column = 0;
    bytes = bytes.last(static_cast<std::size_t>(last_cr - bytes.rbegin()));
  }
  unsigned count = column;
  for (const std::uint8_t byte : bytes) {
    count += static_cast<unsigned>(byte >= 0x20) - static_cast<unsigned>(byte == kDelete) -
             static_cast<unsigned>(byte == kBackspace);
  }
  return static_cast<std::uint8_t>(count);
}

}  // namespace

void ConsoleOutput::Write(std::string_view text) {
  Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void ConsoleOutput::Write(std::span<const std::uint8_t> bytes) {
  bytes = bytes.first(
      static_cast<std::size_t>(std::find(bytes.begin(), bytes.end(), kEndOfText) - bytes.begin()));
  static constexpr std::array<std::uint8_t, kTabWidth> kSpaces = {' ', ' ', ' ', ' ',
                                                                 ' ', ' ', ' ', ' '};
  for (;;) {
    const auto tab = std::find(bytes.begin(), bytes.end(), kTab);
    const auto before = bytes.first(static_cast<std::size_t>(tab - bytes.begin()));
    driver_.Write(before);
    column_ = Advance(column_, before);
    if (tab == bytes.end()) return;
    const int spaces = kTabWidth - column_ % kTabWidth;
    driver_.Write(std::span(kSpaces).first(static_cast<std::size_t>(spaces)));
    column_ = static_cast<std::uint8_t>(column_ + spaces);
    bytes = bytes.subspan(before.size() + 1);
  }
}

}  // namespace platform
