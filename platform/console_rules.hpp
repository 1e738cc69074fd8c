#pragma once
// The console's rules, plainly: one byte at a time through the four states, each command
// and each rule in one place. This is the reference of the console driver: what
// console_driver.hpp states, carried out with no speed devices. The driver runs these
// rules and lets its fast path (console_fast_path.hpp) take the common tokens in between;
// the fast path must leave the state these rules would.

#include <array>
#include <cstdint>

#include "platform/kept_rows.hpp"
#include "platform/screen_buffer.hpp"
#include "platform/vga.hpp"

namespace platform {

struct CursorPosition {
  int x = 1;  // column 1..80
  int y = 1;  // row 1..25
  friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

// What the console keeps between bytes and between writes.
struct ConsoleState {
  enum class Reading : std::uint8_t { kText, kEscape, kParameters, kQuoted };

  CursorPosition cursor{};
  CursorPosition saved{};  // (1,1) before any save
  std::uint8_t attribute = 0x07;
  bool wrap = true;  // a draw at column 80 goes on at column 1 of the next row

  // The control sequence being read: the count is the slot being filled, a byte that wraps
  // round the 256 slots. A ';' clears the slot it opens and the one behind it (one word, as
  // DOS's driver stored it), so the last slot's ';' reaches a slot 256 that nothing reads.
  Reading reading = Reading::kText;
  std::uint8_t count = 0;
  std::uint8_t quote = 0;  // the quote that ends the string being read
  std::array<std::uint8_t, 257> slots{};

  friend bool operator==(const ConsoleState&, const ConsoleState&) = default;
};

// What one SGR value does to the attribute byte: keep the bits of `keep`, then set `set`.
struct AttributeChange {
  std::uint8_t keep = 0xFF;
  std::uint8_t set = 0;
};
// The change of SGR value `value`; a value without one keeps everything.
AttributeChange SgrChange(std::uint8_t value);

inline constexpr std::uint8_t kEscapeByte = 27;

class ConsoleRules {
 public:
  // `video`, when given, is the VGA whose cursor shape a mode set puts back.
  ConsoleRules(ScreenBuffer& screen, Vga* video) : screen_(screen), video_(video) {}

  // One byte of the stream, in the state that the bytes before it left.
  void Byte(std::uint8_t byte);

  ConsoleState& State() { return state_; }
  const ConsoleState& State() const { return state_; }
  KeptRows& Kept() { return kept_; }
  const KeptRows& Kept() const { return kept_; }

  // The cells of row y (1..25) where they are stored now.
  std::uint8_t* RowCells(int y) { return screen_.StoredRow(y); }
  // The screen moves up a row: the top row is kept, the new bottom row is blank in the
  // current attribute.
  void ScrollUp();

 private:
  // --- text
  void Text(std::uint8_t byte);
  void Draw(std::uint8_t byte);
  void NextRow();
  // --- sequences
  void AfterEscape(std::uint8_t byte);
  void StartSequence();
  void NextSlot();
  void Parameter(std::uint8_t byte);
  void Quoted(std::uint8_t byte);
  void Command(std::uint8_t letter);
  int Count() const;  // the first parameter as a count: 0 is 1
  // --- commands
  void SelectGraphicRendition();
  void PlaceCursor();
  void MoveCursor(int dx, int dy);
  void SetMode(bool set);
  void EraseDisplay(std::uint8_t attribute);
  void EraseToEndOfLine();
  void BlankCells(std::uint8_t* cells, int count) const;

  ScreenBuffer& screen_;
  Vga* video_;
  KeptRows kept_;
  ConsoleState state_;
};

}  // namespace platform
