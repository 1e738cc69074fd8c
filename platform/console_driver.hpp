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
// - Parameters: 256 slots of a byte and a count, the slot being filled, a byte too, so
//   past 256 the slots are reused and nothing overflows. '[' sets the count to 0 and
//   clears slots 0 and 1; digits build the slot as a byte (modulo 256); ';' moves the
//   count on and clears the slot it opens and the next one; '=' and '?' are ignored
//   wherever they stand; a quote (' or ") starts a string, each of whose bytes fills the
//   slot and moves on as a ';' does, up to the same quote, which steps the count back one
//   (so an empty string at the start turns it to 255). The other slots keep what earlier
//   sequences left there. An ESC, in the parameters or in a string, drops the unfinished
//   sequence and waits for a new one: art cut off inside a sequence leaves the program's
//   own sequences working. Any other byte ends the sequence: a command letter below
//   acts; any other byte is drawn as a glyph, but CR, LF, BS and BEL act as in text.
// - Commands (n is slot 0; "missing" and 0 are the same):
//     A B C D  up, down, forward, back by n (0 is 1), stopping at the edges, never scrolling
//     H f   place at row n, column slot 1 whatever the count (0 is 1); a row above 25
//           leaves the cursor where it is; a column above 80 is column 80
//     J     any parameter: clear the whole screen in the current attribute, home the cursor
//     K     any parameter: clear from the cursor to column 80 in the current attribute
//     m     each slot up to the count, in order, acts on the attribute byte: 0 light grey
//           on black; 1 bright; 4 blue foreground (a colour card has no underline); 5 blink;
//           7 black on light grey, bright and blink kept; 8 black on black, bright and
//           blink kept; 30-37 the foreground, 40-47 the background; any other value
//           nothing. Each acts on the byte as it stands: 7 then 31 is red on light grey
//     h l   7: wrap on (h) or off (l). A video mode number (0-6, 13-19) is a mode set
//           through the video BIOS: the machine keeps its one text screen, so modes 2 and 3
//           clear it in 07, home the cursor and put back the mode's cursor shape (shown,
//           lines 13-14), and the others change nothing
//     s u   save, restore the cursor (one slot; (1,1) before any save)
//     n p q R  nothing: a status report types nothing into the keyboard, and an art file
//           cannot reassign keys
// - The driver keeps its state between writes: a sequence or string cut at the end of one
//   write goes on with the next, and one stream drawn in any pieces draws alike.
//
// These rules live once, plainly, in console_rules.hpp; the driver runs them and hands the
// common tokens to its fast path (console_fast_path.hpp), which leaves the same state.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/console_fast_path.hpp"
#include "platform/console_rules.hpp"
#include "platform/kept_rows.hpp"
#include "platform/screen_buffer.hpp"
#include "platform/vga.hpp"

namespace platform {

// kFast: the rules with the fast path taking the common tokens (what the machine runs);
// kPlainRules: the rules alone, the reference the fast path is tested and measured against.
enum class ConsolePath : std::uint8_t { kFast, kPlainRules };

class ConsoleDriver {
 public:
  // `video`, when given, is the VGA whose cursor shape a video mode set puts back.
  explicit ConsoleDriver(ScreenBuffer& screen, Vga* video = nullptr,
                         ConsolePath path = ConsolePath::kFast);
  ConsoleDriver(const ConsoleDriver&) = delete;
  ConsoleDriver& operator=(const ConsoleDriver&) = delete;
  ~ConsoleDriver();

  // Interprets the bytes in order. A sequence cut off at the end of one write goes on
  // with the next write.
  void Write(std::span<const std::uint8_t> bytes);
  void Write(std::string_view text);
  // The same, but stops in front of the first TAB or 26, bytes that DOS's console output
  // acts on before the driver sees them; returns how many bytes it took. This spares
  // that output a search of its own through every byte.
  std::size_t WriteUpToTabOrEndOfText(std::span<const std::uint8_t> bytes);

  CursorPosition Cursor() const { return rules_.State().cursor; }
  // Places the cursor; a place outside the screen is ignored.
  void SetCursor(int x, int y);

  // The attribute that the next drawn character takes.
  std::uint8_t CurrentAttribute() const { return rules_.State().attribute; }
  CursorPosition SavedPosition() const { return rules_.State().saved; }
  bool WrapsAtLineEnd() const { return rules_.State().wrap; }
  // Everything the driver keeps between bytes, the parameter slots included.
  const ConsoleState& State() const { return rules_.State(); }

  // The rows scrolled off the top since the screen was last cleared.
  const KeptRows& Kept() const { return rules_.Kept(); }
  // The screen was cleared without the driver (the run time's ClrScr).
  void ForgetKeptRows() { rules_.Kept().Clear(); }

 private:
  std::size_t Interpret(std::span<const std::uint8_t> bytes, bool cooked);

  ConsoleRules rules_;
  std::unique_ptr<ConsoleFastPath> fast_path_;  // none for the plain rules
};

}  // namespace platform
