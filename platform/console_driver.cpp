#include "platform/console_driver.hpp"

namespace platform {
namespace {

constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kEndOfText = 26;

}  // namespace

ConsoleDriver::ConsoleDriver(ScreenBuffer& screen, Vga* video, ConsolePath path)
    : rules_(screen, video),
      fast_path_(path == ConsolePath::kFast ? std::make_unique<ConsoleFastPath>() : nullptr) {}

ConsoleDriver::~ConsoleDriver() = default;

void ConsoleDriver::Write(std::string_view text) {
  Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void ConsoleDriver::Write(std::span<const std::uint8_t> bytes) { Interpret(bytes, false); }

std::size_t ConsoleDriver::WriteUpToTabOrEndOfText(std::span<const std::uint8_t> bytes) {
  return Interpret(bytes, true);
}

// The rules take the bytes one at a time; wherever they read text, the fast path first
// takes what it can and stops in front of the next byte that is theirs.
std::size_t ConsoleDriver::Interpret(std::span<const std::uint8_t> bytes, bool cooked) {
  const std::uint8_t* const begin = bytes.data();
  const std::uint8_t* const end = begin + bytes.size();
  const std::uint8_t* p = begin;
  while (p != end) {
    if (fast_path_ != nullptr && rules_.State().reading == ConsoleState::Reading::kText) {
      p = fast_path_->Take(rules_, p, end, cooked);
      if (p == end) break;
    }
    if (cooked && (*p == kTab || *p == kEndOfText)) break;  // DOS's output acts on these
    rules_.Byte(*p);
    ++p;
  }
  return static_cast<std::size_t>(p - begin);
}

void ConsoleDriver::SetCursor(int x, int y) {
  if (x < 1 || x > kColumns || y < 1 || y > kRows) return;
  rules_.State().cursor = {x, y};
}

}  // namespace platform
