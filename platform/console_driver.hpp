#pragma once
// The ANSI console device driver: interprets the bytes that reach the console device and
// draws them into the screen buffer at the cursor, as DOS's ANSI driver did on a colour
// card in text mode 3 (80x25, page 0). The bytes come through DOS's cooked write
// (console_output.hpp), which has already ended the write at a 26 and expanded TABs.
//
// The cursor is the one text cursor of the screen (the BIOS cursor of page 0): the run
// time's cursor placement moves the same cursor through SetCursor.
//
// The driver reads in four states: text, after ESC, parameters, quoted string.
// - Text: CR goes to column 1; LF one row down, the column kept; BS one column left,
//   never past column 1, nothing erased; BEL nothing. ESC waits for the next byte. Every
//   other byte (0, 9, 26, 127 and 255 included) is drawn as its code page 437 glyph at the
//   cursor in the current attribute, and the cursor moves one column on. A draw at column
//   80 moves the cursor at once to column 1 of the next row, unless wrap is off: then the
//   cursor stays at column 80 and the next glyph covers the last. The screen scrolls up
//   only when the cursor would pass row 25; the new bottom row is blank in the current
//   attribute, and the row that leaves the top is kept (KeptRows) until the screen is
//   cleared.
// - After ESC: '[' starts the parameters. Any other byte drops the ESC and is handled in
//   text (so ESC ESC waits again).
// - Parameters: digits build the current parameter as a byte (modulo 256); ';' starts the
//   next one, at 0; '=' and '?' are ignored wherever they stand; a quote (' or ") starts a
//   string, each of whose bytes becomes a parameter of its own, up to the same quote. The
//   parameter count is a byte too: past 256 the slots are reused, nothing overflows. An
//   ESC, in the parameters or in a string, drops the unfinished sequence and waits for a
//   new one: art cut off inside a sequence leaves the program's own sequences working.
//   Any other byte ends the sequence: a command letter below acts; any other byte is
//   drawn as a glyph, but CR, LF, BS and BEL act as in text.
// - Commands (n is the first parameter; "missing" and 0 are the same):
//     A B C D  up, down, forward, back by n (0 is 1), stopping at the edges, never scrolling
//     H f   place at row n, column the second parameter (0 is 1, missing is 1); a row
//           above 25 leaves the cursor where it is; a column above 80 is column 80
//     J     any parameter: clear the whole screen in the current attribute, home the cursor
//     K     any parameter: clear from the cursor to column 80 in the current attribute
//     m     each parameter in order acts on the attribute byte: 0 light grey on black;
//           1 bright; 4 blue foreground (a colour card has no underline); 5 blink; 7 black
//           on light grey, bright and blink kept; 8 black on black, bright and blink kept;
//           30-37 the foreground, 40-47 the background; any other value nothing. Each acts
//           on the byte as it stands: 7 then 31 is red on light grey
//     h l   7: wrap on (h) or off (l). A video mode number (0-6, 13-19): the machine keeps
//           its one text screen, so modes 2 and 3 clear it in 07 and home the cursor, and
//           the others change nothing
//     s u   save, restore the cursor (one slot; (1,1) before any save)
//     n p q R  nothing: a status report types nothing into the keyboard, and an art file
//           cannot reassign keys
// - The driver keeps its state between writes: a sequence or string cut at the end of one
//   write goes on with the next, and one stream drawn in any pieces draws alike.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/kept_rows.hpp"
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
  // The same, but stops in front of the first TAB or 26, bytes that DOS's console output
  // acts on before the driver sees them; returns how many bytes it took. This spares
  // that output a search of its own through every byte.
  std::size_t WriteUpToTabOrEndOfText(std::span<const std::uint8_t> bytes);

  CursorPosition Cursor() const { return cursor_; }
  // Places the cursor; a place outside the screen is ignored.
  void SetCursor(int x, int y);

  // The attribute that the next drawn character takes.
  std::uint8_t CurrentAttribute() const { return attribute_; }
  CursorPosition SavedPosition() const { return saved_; }
  bool WrapsAtLineEnd() const { return wrap_; }

  // The rows scrolled off the top since the screen was last cleared.
  const KeptRows& Kept() const { return kept_; }
  // The screen was cleared without the driver (the run time's ClrScr).
  void ForgetKeptRows() { kept_.Clear(); }

 private:
  enum class ParseState : std::uint8_t { kText, kEscape, kParameters, kQuoted };

  using Iterator = const std::uint8_t*;
  // A short colour or cursor-forward sequence (at most three parameters of at most two
  // digits) as the text loop carries it out, kept under its bytes after "ESC [".
  struct ShortCommand {
    std::uint64_t bytes = 0;  // up to its letter, the rest 0; 0 for none (a letter is not 0)
    std::uint8_t keep = 0xFF;  // the attribute becomes (attribute & keep) | set
    std::uint8_t set = 0;
    std::uint8_t forward = 0;  // columns forward: 0 for an m
    std::uint32_t slots = 0;      // its parameters, as the first four slots hold them
    std::uint32_t slot_mask = 0;  // the slots it fills
  };
  static constexpr int kShortCommandBits = 10;
  static bool ReadShortCommand(const std::uint8_t* p, int end, ShortCommand& command);
  Iterator ShortSequence(Iterator p, std::uint8_t& attribute, int& x);
  std::size_t Interpret(std::span<const std::uint8_t> bytes, bool cooked);
  Iterator WriteText(Iterator p, Iterator end);
  Iterator FastText(Iterator p, Iterator end, std::uint8_t& attribute_out, int& x_out,
                    int& y_out);
  Iterator AfterEscape(Iterator p);
  Iterator ReadParameters(Iterator p, Iterator end);
  Iterator ReadQuoted(Iterator p, Iterator end);
  void StartParameters();
  void EndSequence(std::uint8_t byte);
  void HandleAsText(std::uint8_t byte);
  void DrawGlyph(std::uint8_t byte);
  void NextRow();

  std::uint8_t* RowBytes(int y);  // the cells of screen row y
  void ScrollUp();
  void BlankCells(std::uint8_t* cells, int count) const;
  void SelectGraphicRendition();
  void PlaceCursor();
  void SetMode(bool set);
  void EraseDisplay(std::uint8_t attribute);
  void EraseToEndOfLine();
  void MoveCursor(int dx, int dy);
  int Count() const;  // the first parameter as a count: 0 is 1

  ScreenBuffer& screen_;
  KeptRows kept_;
  CursorPosition cursor_{};
  CursorPosition saved_{};
  std::uint8_t attribute_ = 0x07;
  bool wrap_ = true;

  // The control sequence being read: the parameter slots (each a byte), the slot being
  // filled (a byte: it wraps round the 256 slots) and the quote that ends a string.
  ParseState state_ = ParseState::kText;
  bool cooked_ = false;       // this write hands TAB and 26 back
  bool handed_back_ = false;  // ... and has stopped at one
  std::uint8_t parameter_index_ = 0;
  std::uint8_t quote_ = 0;
  std::array<std::uint8_t, 256> parameters_{};
  std::array<ShortCommand, std::size_t{1} << kShortCommandBits> short_commands_{};
};

}  // namespace platform
