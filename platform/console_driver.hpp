#pragma once
// The ANSI console device driver: interprets the bytes written to standard output and
// draws them into the screen buffer at the cursor, as DOS's ANSI driver did.
//
// The cursor is the one text cursor of the screen (the BIOS cursor of page 0): the run
// time's cursor placement moves the same cursor through SetCursor.
//
// What the driver does with each byte:
// - Text: every byte that is not one of the controls below is drawn as its code page 437
//   glyph at the cursor in the current attribute (bytes 0, 26, 127 and 255 included), and
//   the cursor moves one column on. A draw at column 80 moves the cursor at once to column
//   1 of the next row; the screen scrolls up only when the cursor would pass row 25. The
//   new bottom row is blank in the current attribute, as DOS's driver scrolled.
// - CR: column 1. LF: one row down, the column kept (the teletype output), scrolling at
//   row 25. BS: one column left, never past column 1, nothing erased. BEL: nothing.
// - TAB: spaces in the current attribute up to the next tab stop (columns 9, 17, ..., 73),
//   as DOS's console output expanded a TAB; from column 73 on, to column 1 of the next row.
// - ESC followed by '[' starts a control sequence. An ESC followed by anything else is
//   drawn as its glyph, and the byte behind it is handled as if the ESC were not there.
// - Control sequences, ESC [ leader? parameters final:
//     H f   cursor position row;column (missing or 0 is 1; clamped to the screen)
//     A B C D  up, down, forward, back by n (missing or 0 is 1; clamped, never scrolling)
//     s u   save, restore the cursor (before any save, the saved place is (1,1))
//     J     erase display: any parameter clears the whole screen to spaces in the current
//           attribute and homes the cursor, as DOS's driver did for every J
//     K     erase from the cursor to column 80 in the current attribute (any parameter;
//           DOS's driver knew only this form), the cursor stays
//     m     graphic rendition, values left to right, a missing one is 0: 0 light grey on
//           black; 1 bright (bit 3) until a 0; 5 blink (bit 7); 7 reverse; 8 concealed
//           (the foreground takes the background's colour); 30-37 and 39 change the
//           foreground only, 40-47 and 49 the background only; 4 (underline) shows only
//           on a monochrome screen and, like every other value, changes nothing here
//   Everything else is swallowed without effect: other finals, mode sets (h l) with or
//   without a private leader, sequences with a leader ('<' '=' '>' '?'), a ':' or an
//   intermediate byte (0x20-0x2F). A device status report is not answered: art cannot
//   type into the keyboard buffer.
// - Parameters saturate at kParameterLimit; those past the kMaxParameters-th are dropped.
// - A byte outside 0x20..0x7E inside a sequence (a CR, an LF, an ESC, a code page 437
//   glyph) abandons the sequence unexecuted and is then handled as an ordinary byte, so
//   a broken sequence costs the picture no more than itself.
// - The parser keeps its state between writes: a sequence cut at the end of one write
//   goes on with the next.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/screen_buffer.hpp"

namespace platform {

struct CursorPosition {
  int x = 1;  // column 1..80
  int y = 1;  // row 1..25
  friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

class ConsoleDriver {
 public:
  explicit ConsoleDriver(ScreenBuffer& screen) : screen_(screen) {}

  // Interprets the bytes in order. A sequence cut off at the end of one write goes on
  // with the next write.
  void Write(std::span<const std::uint8_t> bytes);
  void Write(std::string_view text);

  CursorPosition Cursor() const { return cursor_; }
  // Places the cursor; a place outside the screen is ignored.
  void SetCursor(int x, int y);

  // The attribute that the next drawn character takes.
  std::uint8_t CurrentAttribute() const { return attribute_; }
  CursorPosition SavedPosition() const { return saved_; }

  static constexpr int kMaxParameters = 16;
  static constexpr int kParameterLimit = 9999;  // larger values saturate

 private:
  enum class ParseState : std::uint8_t { kText, kEscape, kSequence };
  static constexpr int kMissing = -1;  // a parameter left empty
  static constexpr std::uint16_t kPowerOnRendition = 7;  // light grey on black

  using Iterator = const std::uint8_t*;
  Iterator WriteText(Iterator p, Iterator end);
  Iterator AfterEscape(Iterator p);
  void DrawGlyph(std::uint8_t byte);
  Iterator ParseSequence(Iterator p, Iterator end);
  Iterator ReadSequence(Iterator p, Iterator end, int index, int value);

  std::uint8_t* RowBytes(int y);  // the cells of screen row y
  void ScrollUp();
  void BlankCells(std::uint8_t* cells, int count) const;
  void SettleRows();
  void StartSequence();
  void ExecuteSequence(std::uint8_t final_byte);
  void SelectGraphicRendition();
  void EraseDisplay();
  void EraseToEndOfLine();
  void MoveCursor(int dx, int dy);
  int Parameter(int index) const;  // kMissing when absent or empty
  int Count(int index) const;      // a count or place: missing or 0 is 1

  ScreenBuffer& screen_;
  // Within a write, scrolling turns the rows as a ring: the buffer row that shows as row 1.
  // Every write ends with the rows settled back in order (0).
  int top_row_ = 0;
  CursorPosition cursor_{};
  CursorPosition saved_{};

  // Graphic rendition in ANSI terms (colours counted red = 1, blue = 4), packed as
  // console_driver.cpp lays it out; the attribute is derived from it in one table.
  std::uint16_t rendition_ = kPowerOnRendition;
  std::uint8_t attribute_ = 0x07;

  // The control sequence being read.
  ParseState state_ = ParseState::kText;
  bool sequence_ignored_ = false;  // a leader, ':' or intermediate byte seen
  int parameter_index_ = 0;        // the parameter being read; kMaxParameters: dropping
  // One slot more than kept: parameters past the limit are read into it and never used.
  std::array<int, kMaxParameters + 1> parameters_{};
};

}  // namespace platform
