#include "platform/console_driver.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {
namespace {

constexpr std::uint8_t kEscapeByte = 27;
constexpr int kBlock = 8;  // glyphs drawn at once

// What a byte does in text: almost every byte is a glyph, so the text loop asks one table.
enum class ByteClass : std::uint8_t {
  kGlyph,
  kBell,
  kBackspace,
  kLineFeed,
  kCarriageReturn,
  kEscape,
  kHandedBack  // a TAB or 26, when DOS's output acts on them before the driver
};

constexpr std::array<ByteClass, 256> MakeByteClasses() {
  std::array<ByteClass, 256> classes{};
  classes[7] = ByteClass::kBell;
  classes[8] = ByteClass::kBackspace;
  classes[10] = ByteClass::kLineFeed;
  classes[13] = ByteClass::kCarriageReturn;
  classes[kEscapeByte] = ByteClass::kEscape;
  return classes;
}
constexpr std::array<ByteClass, 256> kByteClasses = MakeByteClasses();

constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kEndOfText = 26;
bool IsHandedBack(std::uint8_t byte) { return byte == kTab || byte == kEndOfText; }

constexpr std::array<ByteClass, 256> MakeCookedByteClasses() {
  std::array<ByteClass, 256> classes = MakeByteClasses();
  classes[kTab] = ByteClass::kHandedBack;
  classes[kEndOfText] = ByteClass::kHandedBack;
  return classes;
}
constexpr std::array<ByteClass, 256> kCookedByteClasses = MakeCookedByteClasses();

// What one SGR value does to the attribute byte: keep the bits of `keep`, then set `set`.
// Values without an entry keep everything.
struct AttributeChange {
  std::uint8_t keep = 0xFF;
  std::uint8_t set = 0;
};

constexpr std::array<AttributeChange, 256> MakeAttributeChanges() {
  // SGR counts its colours red = 1, blue = 4; the attribute counts blue = 1, red = 4.
  constexpr std::array<std::uint8_t, 8> kAnsiToBios = {0, 4, 2, 6, 1, 5, 3, 7};
  std::array<AttributeChange, 256> changes{};
  changes[0] = {0x00, 0x07};  // light grey on black, nothing else
  changes[1] = {0xFF, 0x08};  // bright
  changes[4] = {0xF8, 0x01};  // underline: a colour card shows blue instead
  changes[5] = {0xFF, 0x80};  // blink
  changes[7] = {0xF8, 0x70};  // reverse: black on light grey, bright and blink kept
  changes[8] = {0x88, 0x00};  // concealed: black on black, bright and blink kept
  for (std::size_t colour = 0; colour < 8; ++colour) {
    changes[30 + colour] = {0xF8, kAnsiToBios[colour]};
    changes[40 + colour] = {0x8F, static_cast<std::uint8_t>(kAnsiToBios[colour] << 4)};
  }
  return changes;
}
constexpr std::array<AttributeChange, 256> kAttributeChanges = MakeAttributeChanges();

bool IsVideoMode(int n) { return n < 7 || (n >= 13 && n <= 19); }

// Draws the glyphs among the 8 bytes at `p` up to the first byte below 0x20 into the
// cells at `cells` (which has room for 8) and returns how many it drew. The cells are
// merged into the old ones under a mask, so the cells behind the run keep their bytes.
#if defined(__SSE2__)
// Sixteen bytes of 0xFF, then sixteen of 0: read from byte 16 - 2n on, the mask of n cells.
alignas(32) constexpr std::array<std::uint8_t, 32> kCellMasks = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

int DrawBlock(const std::uint8_t* p, std::uint8_t* cells, std::uint8_t attribute) {
  // The load clears the upper 8 bytes, and a zero is below 0x20 too: count is at most 8.
  const __m128i glyphs = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  const __m128i below = _mm_cmpeq_epi8(_mm_min_epu8(glyphs, _mm_set1_epi8(0x1F)), glyphs);
  const int count = std::countr_zero(static_cast<unsigned>(_mm_movemask_epi8(below)));
  const __m128i drawn = _mm_unpacklo_epi8(glyphs, _mm_set1_epi8(static_cast<char>(attribute)));
  const __m128i mask =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(kCellMasks.data() + 16 - 2 * count));
  const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(cells),
                   _mm_or_si128(_mm_and_si128(mask, drawn), _mm_andnot_si128(mask, old)));
  return count;
}
#else
int DrawBlock(const std::uint8_t* p, std::uint8_t* cells, std::uint8_t attribute) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  std::uint64_t bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  // The top bit of each byte below 0x20; exact up to the first such byte, which is all
  // that is read of it.
  const std::uint64_t below = (bytes - 0x20 * kOnes) & ~bytes & (0x80 * kOnes);
  const int count = below == 0 ? kBlock : std::countr_zero(below) / 8;
  const auto spread = [](std::uint64_t four) {  // bytes 0..3 to bytes 0, 2, 4, 6
    four = (four | (four << 16)) & 0x0000FFFF0000FFFF;
    return (four | (four << 8)) & 0x00FF00FF00FF00FF;
  };
  const std::uint64_t attributes = std::uint64_t{attribute} * 0x0100010001000100;
  const std::uint64_t low = spread(bytes & 0xFFFFFFFF) | attributes;
  const std::uint64_t high = spread(bytes >> 32) | attributes;
  const auto mask = [](int n) {  // the bytes of the first n cells of four
    return n >= 4 ? ~std::uint64_t{0} : (std::uint64_t{1} << (16 * n)) - 1;
  };
  const std::uint64_t low_mask = mask(count);
  const std::uint64_t high_mask = count > 4 ? mask(count - 4) : 0;
  std::array<std::uint64_t, 2> old;
  std::memcpy(old.data(), cells, sizeof old);
  old[0] = (old[0] & ~low_mask) | (low & low_mask);
  old[1] = (old[1] & ~high_mask) | (high & high_mask);
  std::memcpy(cells, old.data(), sizeof old);
  return count;
}
#endif

constexpr int kShortSequence = 8;  // bytes read at once after "ESC ["

// The eight bytes at `p` as one number, the first the lowest.
std::uint64_t LoadLittle64(const std::uint8_t* p) {
  std::uint64_t bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  if constexpr (std::endian::native == std::endian::big) bytes = __builtin_bswap64(bytes);
  return bytes;
}

}  // namespace

// Reads the short colour or cursor-forward sequence at `p` (after "ESC ["), whose command
// letter is at `end`, into what it does; false for any other sequence. Short means at
// most three parameters of at most two digits each, as in "1;31m", "31;42m" and "5C".
bool ConsoleDriver::ReadShortCommand(const std::uint8_t* p, int end, ShortCommand& command) {
  const std::uint8_t letter = p[end];
  if (letter != 'm' && letter != 'C') return false;
  std::array<std::uint8_t, 4> slots{};
  std::size_t count = 0;  // parameters before the one being read
  int digits = 0;
  for (int at = 0; at < end; ++at) {
    const std::uint8_t byte = p[at];
    if (byte == ';') {
      if (++count == 3) return false;
      digits = 0;
      continue;
    }
    const unsigned digit = static_cast<unsigned>(byte) - '0';
    if (digit > 9 || ++digits > 2) return false;
    slots[count] = static_cast<std::uint8_t>(slots[count] * 10 + digit);
  }
  ++count;
  std::array<std::uint8_t, 4> mask{};
  std::fill_n(mask.begin(), count, std::uint8_t{0xFF});
  std::memcpy(&command.slots, slots.data(), sizeof command.slots);  // in the slots' order
  std::memcpy(&command.slot_mask, mask.data(), sizeof command.slot_mask);
  command.keep = 0xFF;
  command.set = 0;
  command.forward = 0;
  if (letter == 'C') {
    command.forward = std::max<std::uint8_t>(slots[0], 1);
  } else {
    // The changes one after another are again one: keep some bits, then set some.
    for (const std::uint8_t value : std::span(slots).first(count)) {
      const AttributeChange change = kAttributeChanges[value];
      command.keep &= change.keep;
      command.set = static_cast<std::uint8_t>((command.set & change.keep) | change.set);
    }
  }
  return true;
}

// Carries out the short colour or cursor-forward sequence at `p` (after "ESC [", with
// eight bytes there to read) on `attribute` and `x` (the column, 0..79), and returns the
// byte after it; nullptr for any other sequence, which is left to the general reader.
// Art uses few distinct sequences, and each is looked up whole in a small table keyed by
// its bytes, which holds what it does: the same few operations whether it is an m or a C,
// with no branch on its form. Its parameters go into their slots as the general reader
// puts them: a later sequence can reach slots it does not fill itself (an empty string
// turns its slot index back past 0).
[[gnu::always_inline]] inline ConsoleDriver::Iterator ConsoleDriver::ShortSequence(
    Iterator p, std::uint8_t& attribute, int& x) {
  const std::uint64_t bytes = LoadLittle64(p);
  // The command letter is the first byte of 0x40 or more; digits and ';' are below.
  const std::uint64_t letters = bytes & 0xC0C0C0C0C0C0C0C0;
  if (letters == 0) return nullptr;
  const int end = std::countr_zero(letters) / 8;
  const std::uint64_t sequence = bytes & (~std::uint64_t{0} >> (56 - 8 * end));
  // Two places for each sequence, side by side, both looked at: two of a piece's
  // sequences that hash alike do not keep turning each other out.
  const std::uint64_t mixed = (sequence ^ (sequence >> 31)) * 0x9E3779B97F4A7C15;
  const std::size_t place = mixed >> (64 - kShortCommandBits);
  ShortCommand* const pair = &short_commands_[place & ~std::size_t{1}];
  ShortCommand* command = pair[1].bytes == sequence ? &pair[1] : &pair[0];
  if (command->bytes != sequence) [[unlikely]] {
    command = pair[0].bytes == 0 || pair[1].bytes != 0 ? &pair[0] : &pair[1];
    if (!ReadShortCommand(p, end, *command)) return nullptr;
    command->bytes = sequence;
  }
  attribute = static_cast<std::uint8_t>((attribute & command->keep) | command->set);
  x = std::min(x + command->forward, kColumns - 1);  // an m moves nothing
  // The slots a shorter sequence leaves keep their bytes: one word merged under a mask.
  std::uint32_t filled;
  std::memcpy(&filled, parameters_.data(), sizeof filled);
  filled = (command->slots & command->slot_mask) | (filled & ~command->slot_mask);
  std::memcpy(parameters_.data(), &filled, sizeof filled);
  return p + end + 1;  // from the letter's place, not the table: no wait for the lookup
}

namespace {

#if defined(__SSE2__)
// The fast text path looks at 32 bytes at once and may draw up to 10 bytes into them (the
// end of a short sequence) a further 32 glyphs; it runs while this many bytes are left.
constexpr std::ptrdiff_t kLookahead = 48;
// Room behind the copy of the row it draws into: a run's stores reach 64 bytes on from its
// first cell, which may be the row's last.
constexpr std::size_t kRowSlack = 64;

// Thirty-two bytes of 0xFF, then thirty-two of 0: read from byte 32 - 2n on, the mask of the
// first n cells of sixteen.
alignas(64) constexpr std::array<std::uint8_t, 64> kRunMasks = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

__m128i Merge(__m128i mask, __m128i drawn, __m128i old) {
  return _mm_or_si128(_mm_and_si128(mask, drawn), _mm_andnot_si128(mask, old));
}

// Stores 16 cells at `cells`: the 16 glyphs at `glyphs` in the attribute that every byte
// of `attributes` holds, and at `drawn` the mask that marks the first n (0..16) of them as
// drawn and the others as not. Nothing is loaded from the cells, so no load waits for the
// stores of the run before.
void DrawRun(const std::uint8_t* glyphs, std::uint8_t* cells, std::uint8_t* drawn,
             __m128i attributes, int n) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(glyphs));
  const std::uint8_t* const mask = kRunMasks.data() + 32 - 2 * n;
  const auto copy16 = [](std::uint8_t* to, const std::uint8_t* from) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
  };
  _mm_storeu_si128(reinterpret_cast<__m128i*>(cells), _mm_unpacklo_epi8(bytes, attributes));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + 16), _mm_unpackhi_epi8(bytes, attributes));
  copy16(drawn, mask);
  copy16(drawn + 16, mask + 16);
}

// The cells of `line` that `drawn` marks, all of them below cell `reach`, go into `stored`
// (a row), and the marks are cleared.
void MergeDrawn(std::uint8_t* stored, const std::uint8_t* line, std::uint8_t* drawn, int reach) {
  for (std::size_t at = 0; at < 2 * static_cast<std::size_t>(reach); at += 16) {
    const auto load = [at](const std::uint8_t* from) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
    };
    _mm_storeu_si128(reinterpret_cast<__m128i*>(stored + at),
                     Merge(load(drawn), load(line), load(stored)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(drawn + at), _mm_setzero_si128());
  }
}

// The places of the bytes below 0x20 among the 32 at `p`, a bit each, and bit 32 set: a run
// of glyphs read from the 32 ends at the first of them.
std::uint64_t RunEnds(const std::uint8_t* p) {
  const __m128i limit = _mm_set1_epi8(0x1F);
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  const auto below = [&](__m128i bytes) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, limit), bytes))));
  };
  return below(first) | below(second) << 16 | std::uint64_t{1} << 32;
}
#endif

}  // namespace

void ConsoleDriver::Write(std::string_view text) {
  Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void ConsoleDriver::Write(std::span<const std::uint8_t> bytes) { Interpret(bytes, false); }

std::size_t ConsoleDriver::WriteUpToTabOrEndOfText(std::span<const std::uint8_t> bytes) {
  return Interpret(bytes, true);
}

std::size_t ConsoleDriver::Interpret(std::span<const std::uint8_t> bytes, bool cooked) {
  cooked_ = cooked;
  handed_back_ = false;
  Iterator p = bytes.data();
  const Iterator end = p + bytes.size();
  while (p != end && !handed_back_) {
    switch (state_) {
      case ParseState::kText:
        p = WriteText(p, end);
        break;
      case ParseState::kEscape:
        p = AfterEscape(p);
        break;
      case ParseState::kParameters:
        p = ReadParameters(p, end);
        break;
      case ParseState::kQuoted:
        p = ReadQuoted(p, end);
        break;
    }
  }
  return static_cast<std::size_t>(p - bytes.data());
}

std::uint8_t* ConsoleDriver::RowBytes(int y) { return screen_.StoredRow(y); }

// Scrolls by turning the screen's ring of rows: the old top row, kept, becomes the blank
// bottom row.
void ConsoleDriver::ScrollUp() {
  kept_.Keep(RowBytes(1));
  screen_.TurnRowsUp();
  BlankCells(RowBytes(kRows), kColumns);
}

// `count` cells from `cells` on become spaces in the current attribute.
void ConsoleDriver::BlankCells(std::uint8_t* cells, int count) const {
  const std::array<std::uint8_t, 2> blank = {' ', attribute_};
  for (int i = 0; i < count; ++i) std::memcpy(cells + 2 * i, blank.data(), blank.size());
}

void ConsoleDriver::SetCursor(int x, int y) {
  if (x < 1 || x > kColumns || y < 1 || y > kRows) return;
  cursor_ = {x, y};
}

// The text path's common tokens, one at a time from a look at the next 32 bytes, with no
// branch on a run's length or a sequence's form: a run of glyphs, CR, LF, and a short
// colour or cursor-forward sequence together with the run of glyphs after it, which is
// how art mostly comes; other sequences go to the general reader from here. It draws into
// a row of its own with room after its end, so that a run is stored whole, with no look at
// the row's end and no load of the cells it keeps, and it marks the cells it drew; those go
// into the screen's row when the cursor leaves the row or moves back along it, for the
// general reader, and on return. Until then the cursor only moves on, so a run's stores
// past its end fall on cells not drawn yet. What it keeps short is the chain from one token's
// place to the next one's, which the loop cannot guess: a load, a compare and a count of
// bits. Runs while kLookahead bytes are left; returns in front of anything else, or after
// a sequence that the end of the write cuts (the parse state is then no longer text).
ConsoleDriver::Iterator ConsoleDriver::FastText(Iterator p, Iterator end,
                                                std::uint8_t& attribute_out, int& x_out,
                                                int& y_out) {
#if defined(__SSE2__)
  // Locals, which the stores into the cells cannot alias.
  std::uint8_t attribute = attribute_out;
  int x = x_out;
  int y = y_out;
  const Iterator last = end - kLookahead;
  const std::array<ByteClass, 256>& classes = cooked_ ? kCookedByteClasses : kByteClasses;
  alignas(16) std::array<std::uint8_t, kRowBytes + kRowSlack> line{};
  alignas(16) std::array<std::uint8_t, kRowBytes + kRowSlack> drawn{};  // 0xFF: drawn
  std::uint8_t* stored = RowBytes(y + 1);
  int reach = 0;  // the cells drawn lie below this one
  const auto merge = [&] {
    MergeDrawn(stored, line.data(), drawn.data(), reach);
    reach = 0;
  };
  const auto next_row = [&] {
    merge();
    if (y == kRows - 1) {
      attribute_ = attribute;  // the new bottom row's blanks
      ScrollUp();
    } else {
      ++y;
    }
    stored = RowBytes(y + 1);
  };
  while (p <= last) {
    const std::uint8_t byte = *p;
    const std::uint64_t run_ends = RunEnds(p);
    int start = 0;  // where the run of glyphs begins
    int first = 0;  // 1 when it begins with a glyph below 0x20
    if (byte < 0x20) {
      if (byte == kEscapeByte) {
        if (p[1] != '[') break;
        if (const Iterator after = ShortSequence(p + 2, attribute, x); after != nullptr) {
          start = static_cast<int>(after - p);
        } else {
          // Any other sequence: the general reader, on the screen as it stands.
          merge();
          cursor_ = {x + 1, y + 1};
          attribute_ = attribute;
          const std::uint64_t writes = screen_.WriteCount();
          StartParameters();
          p = ReadParameters(p + 2, end);
          if (state_ != ParseState::kText) return p;  // the members hold the rest
          attribute = attribute_;
          x = cursor_.x - 1;
          if (cursor_.y - 1 != y || screen_.WriteCount() != writes) {  // another row
            y = cursor_.y - 1;
            stored = RowBytes(y + 1);
          }
          continue;
        }
      } else if (byte == '\r') {
        x = 0;
        ++p;
        if (*p == '\n') {  // the usual line end, taken at once
          next_row();
          ++p;
        } else {
          merge();  // back along the row
        }
        continue;
      } else if (byte == '\n') {
        next_row();
        ++p;
        continue;
      } else if (classes[byte] == ByteClass::kGlyph) {
        first = 1;
      } else if (classes[byte] == ByteClass::kBackspace) {
        merge();  // back along the row
        x = std::max(x - 1, 0);
        ++p;
        continue;
      } else if (classes[byte] == ByteClass::kBell) {
        ++p;
        continue;
      } else {
        break;
      }
    }
    // The run is drawn to the first byte below 0x20 or to the end of the 32 bytes looked
    // at, whatever the column (which a C may just have moved): the glyphs past the row's
    // end go into the room behind it, and a branch seldom taken turns back to them, so
    // that where the next token starts never waits for the column.
    const int count = first + std::countr_zero(run_ends >> (start + first));
    const __m128i attributes = _mm_set1_epi8(static_cast<char>(attribute));
    std::uint8_t* const cells = line.data() + 2 * x;
    std::uint8_t* const marks = drawn.data() + 2 * x;
    DrawRun(p + start, cells, marks, attributes, std::min(count, 16));
    if (count > 16) [[unlikely]] {
      DrawRun(p + start + 16, cells + 32, marks + 32, attributes, count - 16);
    }
    p += start + count;
    x += count;
    reach = std::min(x, kColumns);
    if (x >= kColumns) [[unlikely]] {
      p -= x - kColumns;  // the glyphs past the row's end, drawn again where they belong
      if (wrap_) {
        x = 0;
        next_row();
      } else {
        merge();  // the next glyph covers the last: back along the row
        x = kColumns - 1;
      }
    }
  }
  merge();
  attribute_out = attribute;
  x_out = x;
  y_out = y;
#else
  static_cast<void>(end);
  static_cast<void>(attribute_out);
  static_cast<void>(x_out);
  static_cast<void>(y_out);
#endif
  return p;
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
  const std::array<ByteClass, 256>& classes = cooked_ ? kCookedByteClasses : kByteClasses;
  // The members take the locals back wherever other code reads them.
  const auto store = [&] {
    cursor_ = {x + 1, y + 1};
    attribute_ = attribute;
  };
  const auto next_row = [&] {
    if (y == kRows - 1) {
      attribute_ = attribute;  // the new bottom row's blanks
      ScrollUp();
    } else {
      ++y;
    }
    row = RowBytes(y + 1);
  };
  // A glyph in the last column: with wrap on the cursor goes to the next row, else it stays
  // there, so that the next glyph covers this one.
  const auto after_row_end = [&] {
    if (x != kColumns) return;
    if (wrap_) {
      x = 0;
      next_row();
    } else {
      x = kColumns - 1;
    }
  };
  while (p != end) {
#if defined(__SSE2__)
    if (end - p >= kLookahead) {
      p = FastText(p, end, attribute, x, y);
      if (state_ != ParseState::kText) return p;  // a sequence cut by the end of the write
      row = RowBytes(y + 1);
      if (p == end) break;  // a sequence read to the end of the write
    }
#endif
    std::uint8_t byte = *p;
    const ByteClass byte_class = classes[byte];
    if (byte_class == ByteClass::kGlyph) [[likely]] {
      if constexpr (std::endian::native == std::endian::little) {
        // Eight bytes at a time while they fit the row: the glyphs up to the first byte
        // below 0x20 (where every control lies) are drawn without a branch per byte, so
        // the short runs between colour changes cost no mispredicted loop exit.
        if (end - p >= kBlock && x <= kColumns - kBlock) {
          const int drawn = DrawBlock(p, row + 2 * x, attribute);
          p += drawn;
          x += drawn;
          after_row_end();
          if (drawn > 0) continue;
          byte = *p;  // a glyph below 0x20: drawn one by one below
        }
      }
      // A run of glyphs, at most to the end of the row.
      const Iterator stop = p + std::min<std::ptrdiff_t>(end - p, kColumns - x);
      do {
        row[2 * x] = byte;
        row[2 * x + 1] = attribute;
        ++x;
      } while (++p != stop && classes[byte = *p] == ByteClass::kGlyph);
      after_row_end();
      continue;
    }
    ++p;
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
      case ByteClass::kEscape:
        if (p == end) {
          state_ = ParseState::kEscape;
          store();
          return p;
        }
        if (*p != '[') break;  // the ESC is dropped; the byte is handled here next
        if (end - (p + 1) >= kShortSequence) {
          if (const Iterator after = ShortSequence(p + 1, attribute, x); after != nullptr) {
            p = after;
            break;
          }
        }
        store();
        StartParameters();
        p = ReadParameters(p + 1, end);
        if (state_ != ParseState::kText) return p;
        attribute = attribute_;
        x = cursor_.x - 1;
        y = cursor_.y - 1;
        row = RowBytes(y + 1);
        break;
      case ByteClass::kHandedBack:
        handed_back_ = true;
        store();
        return p - 1;
      case ByteClass::kBell:
      case ByteClass::kGlyph:
        break;
    }
  }
  store();
  return p;
}

// One row down from the cursor, scrolling at row 25.
void ConsoleDriver::NextRow() {
  if (cursor_.y == kRows) {
    ScrollUp();
  } else {
    ++cursor_.y;
  }
}

// One glyph at the cursor, outside the text loop.
void ConsoleDriver::DrawGlyph(std::uint8_t byte) {
  std::uint8_t* const row = RowBytes(cursor_.y);
  row[2 * (cursor_.x - 1)] = byte;
  row[2 * (cursor_.x - 1) + 1] = attribute_;
  if (cursor_.x < kColumns) {
    ++cursor_.x;
  } else if (wrap_) {
    cursor_.x = 1;
    NextRow();
  }
}

// The byte that ends a sequence without naming a command: CR, LF, BS and BEL act as in
// text, and every other byte, an ESC too, is drawn.
void ConsoleDriver::HandleAsText(std::uint8_t byte) {
  switch (kByteClasses[byte]) {
    case ByteClass::kCarriageReturn:
      cursor_.x = 1;
      break;
    case ByteClass::kLineFeed:
      NextRow();
      break;
    case ByteClass::kBackspace:
      if (cursor_.x > 1) --cursor_.x;
      break;
    case ByteClass::kBell:
      break;
    case ByteClass::kGlyph:
    case ByteClass::kEscape:
    case ByteClass::kHandedBack:
      DrawGlyph(byte);
      break;
  }
}

// The byte after an ESC that ended a write: '[' starts the parameters; any other byte
// drops the ESC and is left to the text path.
ConsoleDriver::Iterator ConsoleDriver::AfterEscape(Iterator p) {
  if (cooked_ && IsHandedBack(*p)) {
    handed_back_ = true;
    return p;
  }
  if (*p == '[') {
    StartParameters();
    return p + 1;
  }
  state_ = ParseState::kText;
  return p;
}

void ConsoleDriver::StartParameters() {
  state_ = ParseState::kParameters;
  parameter_index_ = 0;
  parameters_[0] = 0;
}

// Reads parameters on from the slot being filled, and carries the sequence out at the
// byte that ends it. The slot index and value are bytes: both wrap, as the driver's did.
// An ESC drops the unfinished sequence and waits for a new one, so that art cut inside a
// sequence cannot garble the program's own sequences that follow it.
ConsoleDriver::Iterator ConsoleDriver::ReadParameters(Iterator p, Iterator end) {
  std::uint8_t index = parameter_index_;
  std::uint8_t value = parameters_[index];
  while (p != end) {
    const std::uint8_t byte = *p++;
    const unsigned digit = static_cast<unsigned>(byte) - '0';
    if (digit <= 9) {
      value = static_cast<std::uint8_t>(value * 10 + digit);
    } else if (byte == ';') {
      parameters_[index] = value;
      ++index;
      value = 0;
    } else if (byte != '=' && byte != '?') {
      parameters_[index] = value;
      parameter_index_ = index;
      if (cooked_ && IsHandedBack(byte)) {
        handed_back_ = true;
        return p - 1;
      }
      if (byte == kEscapeByte) {
        state_ = ParseState::kEscape;  // the unfinished sequence is dropped
      } else if (byte == '"' || byte == '\'') {
        quote_ = byte;
        state_ = ParseState::kQuoted;
      } else {
        state_ = ParseState::kText;
        EndSequence(byte);
      }
      return p;
    }
  }
  parameters_[index] = value;
  parameter_index_ = index;
  return p;
}

// A quoted string: each byte fills a slot of its own, up to the closing quote, after
// which the parameters go on in the slot of the string's last byte. An ESC drops the
// string and the sequence, as in the parameters.
ConsoleDriver::Iterator ConsoleDriver::ReadQuoted(Iterator p, Iterator end) {
  while (p != end) {
    const std::uint8_t byte = *p++;
    if (cooked_ && IsHandedBack(byte)) {
      handed_back_ = true;
      return p - 1;
    }
    if (byte == kEscapeByte) {
      state_ = ParseState::kEscape;  // the unfinished string is dropped
      return p;
    }
    if (byte == quote_) {
      --parameter_index_;
      state_ = ParseState::kParameters;
      return p;
    }
    parameters_[parameter_index_] = byte;
    ++parameter_index_;
    parameters_[parameter_index_] = 0;
  }
  return p;
}

int ConsoleDriver::Count() const { return std::max<int>(parameters_[0], 1); }

void ConsoleDriver::EndSequence(std::uint8_t byte) {
  if (byte == 'm') {  // SGR, by far the most frequent: ahead of the jump table
    SelectGraphicRendition();
    return;
  }
  switch (byte) {
    case 'H':  // CUP
    case 'f':  // HVP
      PlaceCursor();
      break;
    case 'A':  // CUU
      MoveCursor(0, -Count());
      break;
    case 'B':  // CUD
      MoveCursor(0, Count());
      break;
    case 'C':  // CUF
      MoveCursor(Count(), 0);
      break;
    case 'D':  // CUB
      MoveCursor(-Count(), 0);
      break;
    case 's':  // save the cursor position
      saved_ = cursor_;
      break;
    case 'u':  // restore it
      cursor_ = saved_;
      break;
    case 'J':  // ED
      EraseDisplay(attribute_);
      break;
    case 'K':  // EL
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
      HandleAsText(byte);
      break;
  }
}

void ConsoleDriver::PlaceCursor() {
  const int row = std::max<int>(parameters_[0], 1);
  if (row > kRows) return;
  // A sequence without a second parameter places at column 1.
  const int column = parameter_index_ >= 1 ? std::max<int>(parameters_[1], 1) : 1;
  cursor_ = {std::min(column, kColumns), row};
}

void ConsoleDriver::MoveCursor(int dx, int dy) {
  cursor_.x = std::clamp(cursor_.x + dx, 1, kColumns);
  cursor_.y = std::clamp(cursor_.y + dy, 1, kRows);
}

// 7 turns wrap at the line end on or off; a video mode number switches the mode, which
// on this machine's one text screen means a cleared screen for the 80-column text modes.
void ConsoleDriver::SetMode(bool set) {
  const int mode = parameters_[0];
  if (IsVideoMode(mode)) {
    if (mode == 2 || mode == 3) EraseDisplay(0x07);
  } else if (mode == 7) {
    wrap_ = set;
  }
}

void ConsoleDriver::EraseDisplay(std::uint8_t attribute) {
  screen_.Fill(' ', attribute);
  kept_.Clear();
  cursor_ = {1, 1};
}

void ConsoleDriver::EraseToEndOfLine() {
  BlankCells(RowBytes(cursor_.y) + 2 * (cursor_.x - 1), kColumns - (cursor_.x - 1));
}

void ConsoleDriver::SelectGraphicRendition() {
  std::uint8_t attribute = attribute_;
  for (int i = 0; i <= parameter_index_; ++i) {
    const AttributeChange change = kAttributeChanges[parameters_[static_cast<std::size_t>(i)]];
    attribute = static_cast<std::uint8_t>((attribute & change.keep) | change.set);
  }
  attribute_ = attribute;
}

}  // namespace platform
