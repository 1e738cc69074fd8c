#pragma once
// A minimal interpreter of the console's rules, the yardstick of the driver's speed: DOS's
// cooked write (a 26 ends it, TAB from the column count) and the driver's states and
// commands, written the plain way, one byte at a time through one switch, with no fast
// path. It draws the same cells as platform::ConsoleOutput with platform::ConsoleDriver,
// which the benchmark checks on every input before it times anything.

#include <array>
#include <cstdint>
#include <span>

#include "platform/screen_buffer.hpp"

namespace bench {

class MinimalConsole {
 public:
  MinimalConsole();
  void Write(std::span<const std::uint8_t> bytes);
  const std::array<std::uint8_t, platform::kScreenBytes>& Cells() const { return cells_; }
  int CursorX() const { return x_ + 1; }
  int CursorY() const { return y_ + 1; }

 private:
  enum class State : std::uint8_t { kText, kEscape, kParameters, kQuoted };
  void Byte(std::uint8_t byte);
  void Text(std::uint8_t byte);
  void Command(std::uint8_t byte);
  void Draw(std::uint8_t byte);
  void LineFeed();
  void Clear(int from_cell, int to_cell, std::uint8_t attribute);

  std::array<std::uint8_t, platform::kScreenBytes> cells_{};
  int x_ = 0;  // 0-based
  int y_ = 0;
  int saved_x_ = 0;
  int saved_y_ = 0;
  std::uint8_t attribute_ = 0x07;
  bool wrap_ = true;
  std::uint8_t column_ = 0;  // DOS's column count
  State state_ = State::kText;
  std::uint8_t count_ = 0;
  std::uint8_t quote_ = 0;
  std::array<std::uint8_t, 256> parameters_{};
};

}  // namespace bench
