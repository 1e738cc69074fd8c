#pragma once
// DOS's cooked write to the console device: what happens to the bytes that a program
// writes to standard output before the console driver sees them.
// - A 26 (end of text) ends the write: it and the rest of that write are not drawn.
// - A TAB becomes 8 - (column mod 8) spaces, where the column is DOS's own count of what
//   went out, not the cursor: one up for every byte of 0x20 or more except 127, 0 at CR,
//   one down at BS, kept as a byte that wraps. It counts the bytes of control sequences
//   too and knows nothing of cursor moves, so a TAB after colour codes stops short of
//   where the cursor's column would put it. The count lives as long as the program: its
//   own writes and the art's all add to it.
// - Every other byte reaches the driver as it is.

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/console_driver.hpp"

namespace platform {

class ConsoleOutput {
 public:
  explicit ConsoleOutput(ConsoleDriver& driver) : driver_(driver) {}

  void Write(std::span<const std::uint8_t> bytes);
  void Write(std::string_view text);

  // DOS's column count after the last write.
  std::uint8_t Column() const { return column_; }

 private:
  ConsoleDriver& driver_;
  std::uint8_t column_ = 0;
};

}  // namespace platform
