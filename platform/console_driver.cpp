#include "platform/console_driver.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform {
namespace {

constexpr std::uint8_t kEscapeByte = 27;
constexpr int kTabWidth = 8;
constexpr std::size_t kRowBytes = 2 * kColumns;

// What a byte does in text: almost every byte is a glyph, so the text loop asks one table.
enum class ByteClass : std::uint8_t {
  kGlyph,
  kBell,
  kBackspace,
  kTab,
  kLineFeed,
  kCarriageReturn,
  kEscape
};

constexpr std::array<ByteClass, 256> MakeByteClasses() {
  std::array<ByteClass, 256> classes{};
  classes[7] = ByteClass::kBell;
  classes[8] = ByteClass::kBackspace;
  classes[9] = ByteClass::kTab;
  classes[10] = ByteClass::kLineFeed;
  classes[13] = ByteClass::kCarriageReturn;
  classes[kEscapeByte] = ByteClass::kEscape;
  return classes;
}
constexpr std::array<ByteClass, 256> kByteClasses = MakeByteClasses();

// The graphic rendition word: the SGR state in ANSI terms.
constexpr std::uint16_t kForegroundMask = 0x0007;  // ANSI colour 0..7
constexpr int kBackgroundShift = 3;
constexpr std::uint16_t kBackgroundMask = 0x0038;
constexpr std::uint16_t kBright = 0x0040;
constexpr std::uint16_t kBlink = 0x0080;
constexpr std::uint16_t kReverse = 0x0100;
constexpr std::uint16_t kConcealed = 0x0200;
constexpr int kRenditions = 0x0400;

// The attribute of each rendition. This is the one place where colours change order: SGR
// counts red = 1, blue = 4; the attribute counts blue = 1, red = 4. Reverse swaps the
// colours and leaves bright with the foreground; concealed text takes the background's
// colour, not bright, so that it cannot be seen.
constexpr std::array<std::uint8_t, kRenditions> MakeAttributes() {
  constexpr std::array<int, 8> kAnsiToBios = {0, 4, 2, 6, 1, 5, 3, 7};
  std::array<std::uint8_t, kRenditions> attributes{};
  for (int rendition = 0; rendition < kRenditions; ++rendition) {
    int foreground = kAnsiToBios[static_cast<std::size_t>(rendition & kForegroundMask)];
    int background = kAnsiToBios[static_cast<std::size_t>(
        (rendition & kBackgroundMask) >> kBackgroundShift)];
    if ((rendition & kReverse) != 0) std::swap(foreground, background);
    int intensity = (rendition & kBright) != 0 ? 0x08 : 0x00;
    if ((rendition & kConcealed) != 0) {
      foreground = background;
      intensity = 0x00;
    }
    const int blink = (rendition & kBlink) != 0 ? 0x80 : 0x00;
    attributes[static_cast<std::size_t>(rendition)] =
        static_cast<std::uint8_t>(blink | (background << 4) | intensity | foreground);
  }
  return attributes;
}
constexpr std::array<std::uint8_t, kRenditions> kAttributes = MakeAttributes();

// What one SGR value does to the rendition word: keep the bits of `keep`, then set `set`.
// Values without an entry change nothing.
struct RenditionChange {
  std::uint16_t keep = 0xFFFF;
  std::uint16_t set = 0;
};
constexpr int kRenditionValues = 50;

constexpr std::array<RenditionChange, kRenditionValues> MakeRenditionChanges() {
  std::array<RenditionChange, kRenditionValues> changes{};
  changes[0] = {0, 7};  // light grey on black, nothing else
  changes[1] = {0xFFFF, kBright};
  // 4 (underline) shows only on a monochrome screen: a colour screen is left as it is.
  changes[5] = {0xFFFF, kBlink};
  changes[7] = {0xFFFF, kReverse};
  changes[8] = {0xFFFF, kConcealed};
  for (std::uint16_t colour = 0; colour < 8; ++colour) {
    changes[30 + colour] = {static_cast<std::uint16_t>(~kForegroundMask), colour};
    changes[40 + colour] = {static_cast<std::uint16_t>(~kBackgroundMask),
                            static_cast<std::uint16_t>(colour << kBackgroundShift)};
  }
  changes[39] = changes[37];  // default foreground
  changes[49] = changes[40];  // default background
  return changes;
}
constexpr std::array<RenditionChange, kRenditionValues> kRenditionChanges =
    MakeRenditionChanges();

}  // namespace

void ConsoleDriver::Write(std::string_view text) {
  Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void ConsoleDriver::Write(std::span<const std::uint8_t> bytes) {
  Iterator p = bytes.data();
  const Iterator end = p + bytes.size();
  while (p != end) {
    switch (state_) {
      case ParseState::kText:
        p = WriteText(p, end);
        break;
      case ParseState::kEscape:
        p = AfterEscape(p);
        break;
      case ParseState::kSequence:
        p = ParseSequence(p, end);
        break;
    }
  }
  SettleRows();
}

std::uint8_t* ConsoleDriver::RowBytes(int y) {
  const int buffer_row = (y - 1 + top_row_) % kRows;
  return screen_.MutableBytes().data() + kRowBytes * static_cast<std::size_t>(buffer_row);
}

// Scrolls by turning the ring of rows: the old top row becomes the blank bottom row.
void ConsoleDriver::ScrollUp() {
  top_row_ = (top_row_ + 1) % kRows;
  BlankCells(RowBytes(kRows), kColumns);
}

// `count` cells from `cells` on become spaces in the current attribute.
void ConsoleDriver::BlankCells(std::uint8_t* cells, int count) const {
  const std::array<std::uint8_t, 2> blank = {' ', attribute_};
  for (int i = 0; i < count; ++i) std::memcpy(cells + 2 * i, blank.data(), blank.size());
}

// Puts the rows back in screen order, as the buffer must stand between writes.
void ConsoleDriver::SettleRows() {
  if (top_row_ == 0) return;
  auto& bytes = screen_.MutableBytes();
  const std::size_t top = kRowBytes * static_cast<std::size_t>(top_row_);
  std::array<std::uint8_t, kScreenBytes> settled;
  std::memcpy(settled.data(), bytes.data() + top, kScreenBytes - top);
  std::memcpy(settled.data() + (kScreenBytes - top), bytes.data(), top);
  bytes = settled;
  top_row_ = 0;
}

void ConsoleDriver::SetCursor(int x, int y) {
  if (x < 1 || x > kColumns || y < 1 || y > kRows) return;
  cursor_ = {x, y};
}

// The text path: runs of glyphs go straight into the cells. The cursor and attribute live
// in locals here, since a store into the cells could otherwise alias the members. A
// control sequence that lies whole in this write is read and carried out without leaving
// the loop; one cut by the end of the write is left to the parse state.
ConsoleDriver::Iterator ConsoleDriver::WriteText(Iterator p, Iterator end) {
  std::uint8_t attribute = attribute_;
  int x = cursor_.x - 1;
  int y = cursor_.y - 1;
  std::uint8_t* row = RowBytes(y + 1);
  const auto next_row = [&] {
    if (y == kRows - 1) {
      ScrollUp();
    } else {
      ++y;
    }
    row = RowBytes(y + 1);
  };
  const auto draw = [&](std::uint8_t glyph) {
    row[2 * x] = glyph;
    row[2 * x + 1] = attribute;
    if (++x == kColumns) {
      x = 0;
      next_row();
    }
  };
  while (p != end) {
    std::uint8_t byte = *p;
    const ByteClass byte_class = kByteClasses[byte];
    if (byte_class == ByteClass::kGlyph) [[likely]] {
      // A run of glyphs, at most to the end of the row.
      const Iterator stop = p + std::min<std::ptrdiff_t>(end - p, kColumns - x);
      do {
        row[2 * x] = byte;
        row[2 * x + 1] = attribute;
        ++x;
      } while (++p != stop && kByteClasses[byte = *p] == ByteClass::kGlyph);
      if (x == kColumns) {
        x = 0;
        next_row();
      }
      continue;
    }
    ++p;
    if (byte_class == ByteClass::kEscape) {
      if (p == end) {
        state_ = ParseState::kEscape;
        cursor_ = {x + 1, y + 1};
        return p;
      }
      if (*p != '[') {
        draw(kEscapeByte);  // the next byte is handled on its own
        continue;
      }
      cursor_ = {x + 1, y + 1};
      state_ = ParseState::kSequence;
      sequence_ignored_ = false;
      p = ReadSequence(p + 1, end, 0, kMissing);
      if (state_ != ParseState::kText) return p;
      attribute = attribute_;
      x = cursor_.x - 1;
      y = cursor_.y - 1;
      row = RowBytes(y + 1);
      continue;
    }
    switch (byte_class) {
      case ByteClass::kCarriageReturn:
        x = 0;
        break;
      case ByteClass::kLineFeed:
        next_row();
        break;
      case ByteClass::kBackspace:
        if (x > 0) --x;
        break;
      case ByteClass::kTab:
        do {
          row[2 * x] = ' ';
          row[2 * x + 1] = attribute;
        } while (++x % kTabWidth != 0);
        if (x == kColumns) {
          x = 0;
          next_row();
        }
        break;
      case ByteClass::kBell:
      case ByteClass::kGlyph:
      case ByteClass::kEscape:
        break;
    }
  }
  cursor_ = {x + 1, y + 1};
  return p;
}

// One glyph at the cursor, outside the text loop (the ESC that starts no sequence).
void ConsoleDriver::DrawGlyph(std::uint8_t byte) {
  std::uint8_t* const row = RowBytes(cursor_.y);
  row[2 * (cursor_.x - 1)] = byte;
  row[2 * (cursor_.x - 1) + 1] = attribute_;
  if (++cursor_.x <= kColumns) return;
  cursor_.x = 1;
  if (cursor_.y == kRows) {
    ScrollUp();
  } else {
    ++cursor_.y;
  }
}

// An ESC that does not start a control sequence is drawn, and the byte behind it is left
// to be handled on its own.
ConsoleDriver::Iterator ConsoleDriver::AfterEscape(Iterator p) {
  state_ = ParseState::kText;
  if (*p == '[') {
    StartSequence();
    return p + 1;
  }
  DrawGlyph(kEscapeByte);
  return p;
}

void ConsoleDriver::StartSequence() {
  state_ = ParseState::kSequence;
  sequence_ignored_ = false;
  parameter_index_ = 0;
  parameters_[0] = kMissing;
}

ConsoleDriver::Iterator ConsoleDriver::ParseSequence(Iterator p, Iterator end) {
  const int value = parameters_[static_cast<std::size_t>(parameter_index_)];
  return ReadSequence(p, end, parameter_index_, value);
}

// Reads on from the parameter `index`, whose value so far is `value`; carries the sequence
// out at its final byte, or keeps the place in the members when the write ends first.
ConsoleDriver::Iterator ConsoleDriver::ReadSequence(Iterator p, Iterator end, int index,
                                                    int value) {
  for (; p != end; ++p) {
    const std::uint8_t byte = *p;
    if (static_cast<unsigned>(byte - '0') <= 9) {
      value = std::min(std::max(value, 0) * 10 + (byte - '0'), kParameterLimit);
    } else if (byte == ';') {
      parameters_[static_cast<std::size_t>(index)] = value;
      if (index < kMaxParameters) ++index;
      value = kMissing;
    } else if (byte >= 0x40 && byte <= 0x7E) {
      parameters_[static_cast<std::size_t>(index)] = value;
      parameter_index_ = index;
      state_ = ParseState::kText;
      if (!sequence_ignored_) ExecuteSequence(byte);
      return p + 1;
    } else if (byte >= 0x20 && byte <= 0x3F) {
      // A leader ('<' '=' '>' '?'), ':' or an intermediate byte: a sequence this driver
      // does not carry out, read to its end and dropped.
      sequence_ignored_ = true;
    } else {
      // Not part of any sequence: the sequence is abandoned and the byte handled as text.
      state_ = ParseState::kText;
      return p;
    }
  }
  parameters_[static_cast<std::size_t>(index)] = value;
  parameter_index_ = index;
  return p;
}

int ConsoleDriver::Parameter(int index) const {
  if (index > parameter_index_ || index >= kMaxParameters) return kMissing;
  return parameters_[static_cast<std::size_t>(index)];
}

int ConsoleDriver::Count(int index) const { return std::max(Parameter(index), 1); }

void ConsoleDriver::ExecuteSequence(std::uint8_t final_byte) {
  if (final_byte == 'm') {  // SGR, by far the most frequent: ahead of the jump table
    SelectGraphicRendition();
    return;
  }
  switch (final_byte) {
    case 'H':  // CUP
    case 'f':  // HVP
      cursor_ = {std::min(Count(1), kColumns), std::min(Count(0), kRows)};
      break;
    case 'A':  // CUU
      MoveCursor(0, -Count(0));
      break;
    case 'B':  // CUD
      MoveCursor(0, Count(0));
      break;
    case 'C':  // CUF
      MoveCursor(Count(0), 0);
      break;
    case 'D':  // CUB
      MoveCursor(-Count(0), 0);
      break;
    case 's':  // SCP: save cursor position
      saved_ = cursor_;
      break;
    case 'u':  // RCP: restore cursor position
      cursor_ = saved_;
      break;
    case 'J':  // ED
      EraseDisplay();
      break;
    case 'K':  // EL
      EraseToEndOfLine();
      break;
    default:  // h l (modes), n (status report) and the rest: swallowed
      break;
  }
}

void ConsoleDriver::MoveCursor(int dx, int dy) {
  cursor_.x = std::clamp(cursor_.x + dx, 1, kColumns);
  cursor_.y = std::clamp(cursor_.y + dy, 1, kRows);
}

void ConsoleDriver::EraseDisplay() {
  screen_.Fill(' ', attribute_);
  top_row_ = 0;  // every row is alike now
  cursor_ = {1, 1};
}

void ConsoleDriver::EraseToEndOfLine() {
  BlankCells(RowBytes(cursor_.y) + 2 * (cursor_.x - 1), kColumns - (cursor_.x - 1));
}

void ConsoleDriver::SelectGraphicRendition() {
  const int count = std::min(parameter_index_ + 1, kMaxParameters);
  std::uint16_t rendition = rendition_;
  for (int i = 0; i < count; ++i) {
    const int value = std::max(parameters_[static_cast<std::size_t>(i)], 0);  // missing: 0
    if (value >= kRenditionValues) continue;
    const RenditionChange change = kRenditionChanges[static_cast<std::size_t>(value)];
    rendition = static_cast<std::uint16_t>((rendition & change.keep) | change.set);
  }
  rendition_ = rendition;
  attribute_ = kAttributes[rendition];
}

}  // namespace platform
