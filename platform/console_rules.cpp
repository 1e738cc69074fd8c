#include "platform/console_rules.hpp"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;

// The bytes that act in text; every other byte is a glyph.
bool IsTextControl(std::uint8_t byte) {
  return byte == kBell || byte == kBackspace || byte == kLineFeed || byte == kCarriageReturn;
}

bool IsVideoMode(int n) { return n < 7 || (n >= 13 && n <= 19); }

}  // namespace

AttributeChange SgrChange(std::uint8_t value) {
  // SGR counts its colours red = 1, blue = 4; the attribute counts blue = 1, red = 4.
  static constexpr std::array<std::uint8_t, 8> kAnsiToBios = {0, 4, 2, 6, 1, 5, 3, 7};
  switch (value) {
    case 0:
      return {0x00, 0x07};  // light grey on black, nothing else
    case 1:
      return {0xFF, 0x08};  // bright
    case 4:
      return {0xF8, 0x01};  // underline: a colour card shows blue instead
    case 5:
      return {0xFF, 0x80};  // blink
    case 7:
      return {0xF8, 0x70};  // reverse: black on light grey, bright and blink kept
    case 8:
      return {0x88, 0x00};  // concealed: black on black, bright and blink kept
    default:
      break;
  }
  if (value >= 30 && value <= 37) return {0xF8, kAnsiToBios[value - 30u]};
  if (value >= 40 && value <= 47) {
    return {0x8F, static_cast<std::uint8_t>(kAnsiToBios[value - 40u] << 4)};
  }
  return {};
}

void ConsoleRules::Byte(std::uint8_t byte) {
  switch (state_.reading) {
    case ConsoleState::Reading::kText:
      Text(byte);
      break;
    case ConsoleState::Reading::kEscape:
      AfterEscape(byte);
      break;
    case ConsoleState::Reading::kParameters:
      Parameter(byte);
      break;
    case ConsoleState::Reading::kQuoted:
      Quoted(byte);
      break;
  }
}

// --- text

void ConsoleRules::Text(std::uint8_t byte) {
  CursorPosition& cursor = state_.cursor;
  switch (byte) {
    case kCarriageReturn:
      cursor.x = 1;
      break;
    case kLineFeed:  // one row down, the column kept
      NextRow();
      break;
    case kBackspace:  // one column left, nothing erased
      if (cursor.x > 1) --cursor.x;
      break;
    case kBell:
      break;
    case kEscapeByte:
      state_.reading = ConsoleState::Reading::kEscape;
      break;
    default:
      Draw(byte);
      break;
  }
}

// A glyph at the cursor. At column 80 the cursor goes at once to column 1 of the next row;
// with wrap off it stays, and the next glyph covers this one.
void ConsoleRules::Draw(std::uint8_t byte) {
  CursorPosition& cursor = state_.cursor;
  std::uint8_t* const cell = RowCells(cursor.y) + 2 * (cursor.x - 1);
  cell[0] = byte;
  cell[1] = state_.attribute;
  if (cursor.x < kColumns) {
    ++cursor.x;
  } else if (state_.wrap) {
    cursor.x = 1;
    NextRow();
  }
}

// One row down, scrolling at row 25.
void ConsoleRules::NextRow() {
  if (state_.cursor.y == kRows) {
    ScrollUp();
  } else {
    ++state_.cursor.y;
  }
}

// Scrolls by turning the screen's ring of rows: the old top row, kept, becomes the blank
// bottom row.
void ConsoleRules::ScrollUp() {
  kept_.Keep(RowCells(1));
  screen_.TurnRowsUp();
  BlankCells(RowCells(kRows), kColumns);
}

// `count` cells from `cells` on become spaces in the current attribute.
void ConsoleRules::BlankCells(std::uint8_t* cells, int count) const {
  const std::array<std::uint8_t, 2> blank = {' ', state_.attribute};
  for (int i = 0; i < count; ++i) std::memcpy(cells + 2 * i, blank.data(), blank.size());
}

// --- sequences

// '[' starts the parameters; any other byte drops the ESC and is handled in text (so
// ESC ESC waits again).
void ConsoleRules::AfterEscape(std::uint8_t byte) {
  if (byte == '[') {
    StartSequence();
    return;
  }
  state_.reading = ConsoleState::Reading::kText;
  Text(byte);
}

// The count goes to 0 and slots 0 and 1 are cleared: a sequence reads no column left over
// from an earlier one, but the slots from 2 on keep what earlier sequences put there.
void ConsoleRules::StartSequence() {
  state_.reading = ConsoleState::Reading::kParameters;
  state_.count = 0;
  state_.slots[0] = 0;
  state_.slots[1] = 0;
}

// The next slot, cleared with the one behind it.
void ConsoleRules::NextSlot() {
  ++state_.count;  // a byte: the 257th parameter fills slot 0 again
  state_.slots[state_.count] = 0;
  state_.slots[state_.count + 1u] = 0;
}

// Digits build the current slot as a byte (modulo 256); '=' and '?' are ignored; a quote
// starts a string. An ESC drops the unfinished sequence and waits for a new one, so that
// art cut off inside a sequence leaves the program's own sequences working. Any other byte
// ends the sequence.
void ConsoleRules::Parameter(std::uint8_t byte) {
  std::uint8_t& slot = state_.slots[state_.count];
  if (byte >= '0' && byte <= '9') {
    slot = static_cast<std::uint8_t>(slot * 10 + (byte - '0'));
  } else if (byte == ';') {
    NextSlot();
  } else if (byte == '=' || byte == '?') {
    return;
  } else if (byte == '"' || byte == '\'') {
    state_.quote = byte;
    state_.reading = ConsoleState::Reading::kQuoted;
  } else if (byte == kEscapeByte) {
    state_.reading = ConsoleState::Reading::kEscape;
  } else {
    state_.reading = ConsoleState::Reading::kText;
    Command(byte);
  }
}

// Each byte of a string fills a slot of its own and moves on as a ';' does; the closing
// quote steps the count back to the last byte's slot, so an empty string steps it back
// past 0, to 255. An ESC drops the string and the sequence.
void ConsoleRules::Quoted(std::uint8_t byte) {
  if (byte == kEscapeByte) {
    state_.reading = ConsoleState::Reading::kEscape;
  } else if (byte == state_.quote) {
    --state_.count;
    state_.reading = ConsoleState::Reading::kParameters;
  } else {
    state_.slots[state_.count] = byte;
    NextSlot();
  }
}

int ConsoleRules::Count() const { return std::max<int>(state_.slots[0], 1); }

// The byte that ends a sequence: a command letter acts; any other byte is drawn, but CR,
// LF, BS and BEL act as in text.
void ConsoleRules::Command(std::uint8_t letter) {
  switch (letter) {
    case 'm':  // SGR
      SelectGraphicRendition();
      break;
    case 'H':  // CUP
    case 'f':  // HVP
      PlaceCursor();
      break;
    case 'A':  // CUU
      MoveCursor(0, -Count());
      break;
    case 'B':  // CUD: never past row 25, never scrolling
      MoveCursor(0, Count());
      break;
    case 'C':  // CUF
      MoveCursor(Count(), 0);
      break;
    case 'D':  // CUB
      MoveCursor(-Count(), 0);
      break;
    case 's':  // save the cursor position: one slot
      state_.saved = state_.cursor;
      break;
    case 'u':  // restore it
      state_.cursor = state_.saved;
      break;
    case 'J':  // ED, any parameter: the whole screen
      EraseDisplay(state_.attribute);
      break;
    case 'K':  // EL, any parameter: to the end of the line
      EraseToEndOfLine();
      break;
    case 'h':  // SM
      SetMode(true);
      break;
    case 'l':  // RM
      SetMode(false);
      break;
    case 'n':  // status report: nothing is typed into the keyboard
    case 'p':  // key reassignment: no key changes
    case 'q':  // extended keys on or off: the keyboard is the host's
    case 'R':  // a cursor report arriving as output: nothing
      break;
    default:
      if (IsTextControl(letter)) {
        Text(letter);
      } else {
        Draw(letter);
      }
      break;
  }
}

// --- commands

// Each slot up to the count, in order, acts on the attribute as it stands.
void ConsoleRules::SelectGraphicRendition() {
  for (int i = 0; i <= state_.count; ++i) {
    const AttributeChange change = SgrChange(state_.slots[static_cast<std::size_t>(i)]);
    state_.attribute = static_cast<std::uint8_t>((state_.attribute & change.keep) | change.set);
  }
}

// Row from slot 0, column from slot 1, whatever the count (the start of a sequence clears
// both): 0 is 1; a row above 25 leaves the cursor where it is; a column above 80 is 80.
void ConsoleRules::PlaceCursor() {
  const int row = std::max<int>(state_.slots[0], 1);
  if (row > kRows) return;
  const int column = std::max<int>(state_.slots[1], 1);
  state_.cursor = {std::min(column, kColumns), row};
}

void ConsoleRules::MoveCursor(int dx, int dy) {
  state_.cursor.x = std::clamp(state_.cursor.x + dx, 1, kColumns);
  state_.cursor.y = std::clamp(state_.cursor.y + dy, 1, kRows);
}

// 7 turns wrap at the line end on or off. A video mode number is a mode set through the
// video BIOS: the machine keeps its one text screen, so the 80-column text modes (2 and 3)
// clear it in 07, home the cursor and put back the mode's cursor shape (shown, two lines),
// and the other modes change nothing.
void ConsoleRules::SetMode(bool set) {
  const int mode = state_.slots[0];
  if (IsVideoMode(mode)) {
    if (mode != 2 && mode != 3) return;
    EraseDisplay(0x07);
    if (video_ != nullptr) video_->SetCursorShape(CursorShape{});
  } else if (mode == 7) {
    state_.wrap = set;
  }
}

void ConsoleRules::EraseDisplay(std::uint8_t attribute) {
  screen_.Fill(' ', attribute);
  kept_.Clear();
  state_.cursor = {1, 1};
}

void ConsoleRules::EraseToEndOfLine() {
  const CursorPosition cursor = state_.cursor;
  BlankCells(RowCells(cursor.y) + 2 * (cursor.x - 1), kColumns - (cursor.x - 1));
}

}  // namespace platform
