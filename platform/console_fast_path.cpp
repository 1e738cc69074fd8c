#include "platform/console_fast_path.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

#if defined(__SSE2__) && !defined(ZARNE_PORTABLE)
#define ZARNE_CONSOLE_SSE2 1
#include <emmintrin.h>
#endif

namespace platform {
namespace {

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kEndOfText = 26;

// The eight bytes at `p` as one number, the first the lowest.
std::uint64_t LoadLittle64(const std::uint8_t* p) {
  std::uint64_t bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  if constexpr (std::endian::native == std::endian::big) bytes = __builtin_bswap64(bytes);
  return bytes;
}

// The bytes below 0x20 that draw as glyphs: all but BEL, BS, LF, CR and ESC, and but TAB
// and 26 in a cooked write, where DOS's output takes those two.
template <bool kCooked>
constexpr std::array<bool, 256> kLowGlyphs = [] {
  std::array<bool, 256> glyphs{};
  std::fill_n(glyphs.begin(), 0x20, true);
  for (const std::uint8_t acting : {kBell, kBackspace, kLineFeed, kCarriageReturn, kEscapeByte}) {
    glyphs[acting] = false;
  }
  if (kCooked) glyphs[kTab] = glyphs[kEndOfText] = false;
  return glyphs;
}();

// Hides `value` from the optimizer where it is set, so that the choice that sets it stays a
// branch and is not turned into a select on the data it was chosen by.
template <class T>
void KeepBranch(T& value) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  asm("" : "+r"(value));
#else
  (void)value;
#endif
}

// Thirty-two bytes of 0xFF, then thirty-two of 0: read from byte 32 - 2n on, the mask of the
// first n cells of sixteen.
alignas(64) constexpr std::array<std::uint8_t, 64> kRunMasks = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The three block helpers, in SSE2 and in portable code that does the same:
// - RunEnds: the places of the bytes below 0x20 among the 32 at `p`, a bit each, and bit 32
//   set: a run of glyphs read from the 32 ends at the first of them.
// - DrawRun: stores 16 cells at `cells`, the 16 glyphs at `glyphs` in `attribute`, and at
//   `drawn` the marks of the first n (0..16) of them as drawn and of the others as not.
//   Nothing is loaded from the cells, so no load waits for the stores of the run before.
// - MergeDrawn: the cells of `line` that `drawn` marks, all of them below cell `reach`, go
//   into `stored` (a row), and the marks are cleared.
#if defined(ZARNE_CONSOLE_SSE2)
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

void DrawRun(const std::uint8_t* glyphs, std::uint8_t* cells, std::uint8_t* drawn,
             std::uint8_t attribute, int n) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(glyphs));
  const __m128i attributes = _mm_set1_epi8(static_cast<char>(attribute));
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

void MergeDrawn(std::uint8_t* stored, const std::uint8_t* line, std::uint8_t* drawn, int reach) {
  for (std::size_t at = 0; at < 2 * static_cast<std::size_t>(reach); at += 16) {
    const auto load = [at](const std::uint8_t* from) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
    };
    const __m128i marks = load(drawn);
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(stored + at),
        _mm_or_si128(_mm_and_si128(marks, load(line)), _mm_andnot_si128(marks, load(stored))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(drawn + at), _mm_setzero_si128());
  }
}
#else
std::uint64_t RunEnds(const std::uint8_t* p) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  std::uint64_t ends = std::uint64_t{1} << 32;
  for (int word = 0; word < 4; ++word) {
    const std::uint64_t bytes = LoadLittle64(p + 8 * word);
    // Bit 7 of each byte below 0x20, with no carry from one byte into the next: the low
    // seven bits plus 0x60 reach bit 7 from 0x20 on.
    const std::uint64_t below = ~(((bytes & 0x7F * kOnes) + 0x60 * kOnes) | bytes) & 0x80 * kOnes;
    // Bit 7 of byte i to bit i: the products of the bits land apart in the top byte.
    const std::uint64_t gathered = ((below >> 7) * 0x0102040810204080) >> 56;
    ends |= gathered << (8 * word);
  }
  return ends;
}

void DrawRun(const std::uint8_t* glyphs, std::uint8_t* cells, std::uint8_t* drawn,
             std::uint8_t attribute, int n) {
  for (int i = 0; i < 16; ++i) {
    cells[2 * i] = glyphs[i];
    cells[2 * i + 1] = attribute;
  }
  std::memcpy(drawn, kRunMasks.data() + 32 - 2 * n, 32);
}

void MergeDrawn(std::uint8_t* stored, const std::uint8_t* line, std::uint8_t* drawn, int reach) {
  for (std::size_t at = 0; at < 2 * static_cast<std::size_t>(reach); at += 8) {
    std::uint64_t marks;
    std::uint64_t cells;
    std::uint64_t old;
    std::memcpy(&marks, drawn + at, 8);
    std::memcpy(&cells, line + at, 8);
    std::memcpy(&old, stored + at, 8);
    old = (cells & marks) | (old & ~marks);
    std::memcpy(stored + at, &old, 8);
    std::memset(drawn + at, 0, 8);
  }
}
#endif

}  // namespace

// The letters of the short sequences: m and C are kept in the table, the others not.
static bool IsShortCommandLetter(std::uint8_t letter) {
  return letter == 'm' || letter == 'C' || letter == 'A' || letter == 'B' || letter == 'D' ||
         letter == 's' || letter == 'u';
}

// Reads the short sequence at `p` (after "ESC ["), whose command letter is at `end`, into
// what it does; false for any other sequence. Short means at most three parameters of at
// most two digits each, as in "1;31m", "31;42m", "5C" and "2A".
bool ConsoleFastPath::ReadShortCommand(const std::uint8_t* p, int end, ShortCommand& command) {
  const std::uint8_t letter = p[end];
  if (!IsShortCommandLetter(letter)) return false;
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
  // Its n parameters fill slots 0..n-1, and the slot behind the last is cleared (by the
  // '[' or by the last ';'): n + 1 slots, the last of them 0; and the count becomes n - 1.
  command.slots = SlotWord{slots[0]} | SlotWord{slots[1]} << 8 | SlotWord{slots[2]} << 16 |
                  SlotWord{count} << kCountShift;
  command.slot_mask = ((SlotWord{1} << (8 * (count + 2))) - 1) | SlotWord{0xFF} << kCountShift;
  command.keep = 0xFF;
  command.set = 0;
  command.forward = 0;
  command.move = 0;
  command.steps = std::max<std::uint8_t>(slots[0], 1);
  if (letter == 'C') {
    command.forward = command.steps;
  } else if (letter != 'm') {
    command.move = letter;
  } else {
    // The changes one after another are again one: keep some bits, then set some.
    for (const std::uint8_t value : std::span(slots).first(count + 1)) {
      const AttributeChange change = SgrChange(value);
      command.keep &= change.keep;
      command.set = static_cast<std::uint8_t>((command.set & change.keep) | change.set);
    }
  }
  return true;
}

// The first byte of 0x40 or more among the eight at `p` (after "ESC ["): the command letter,
// since digits and ';' lie below; -1 when there is none.
static int LetterPlace(std::uint64_t bytes) {
  const std::uint64_t letters = bytes & 0xC0C0C0C0C0C0C0C0;
  return letters == 0 ? -1 : std::countr_zero(letters) / 8;
}

// Carries out the short colour or cursor-forward sequence at `p` (after "ESC [", with eight
// bytes there to read) on `attribute`, `x` (the column, 0..79) and the slots, and returns
// the byte after it; nullptr for any other sequence. Art uses few distinct sequences, and
// each is looked up whole in a small table keyed by its bytes, which holds what it does:
// the same few operations whether it is an m or a C, with no branch on its form.
[[gnu::always_inline]] inline const std::uint8_t* ConsoleFastPath::ShortSequence(
    const std::uint8_t* p, SlotWord& slots, std::uint8_t& attribute, int& x) {
  const std::uint64_t bytes = LoadLittle64(p);
  const int end = LetterPlace(bytes);
  if (end < 0) return nullptr;
  const std::uint64_t sequence = bytes & (~std::uint64_t{0} >> (56 - 8 * end));
  // Two places for each sequence, side by side, both looked at: two of a piece's
  // sequences that hash alike do not keep turning each other out.
  const std::uint64_t mixed = (sequence ^ (sequence >> 31)) * 0x9E3779B97F4A7C15;
  const std::size_t place = mixed >> (64 - kShortCommandBits);
  ShortCommand* const pair = &short_commands_[place & ~std::size_t{1}];
  ShortCommand* command = pair[1].bytes == sequence ? &pair[1] : &pair[0];
  if (command->bytes != sequence) [[unlikely]] {
    if (p[end] != 'm' && p[end] != 'C') return nullptr;  // the moves are not kept here
    command = pair[0].bytes == 0 || pair[1].bytes != 0 ? &pair[0] : &pair[1];
    if (!ReadShortCommand(p, end, *command)) return nullptr;  // which left it as it was
    command->bytes = sequence;
  }
  attribute = static_cast<std::uint8_t>((attribute & command->keep) | command->set);
  x = std::min(x + command->forward, kColumns - 1);  // an m moves nothing
  LeaveSlots(*command, slots);
  return p + end + 1;  // from the letter's place, not the table: no wait for the lookup
}

// The slots and count that a short sequence leaves: one word merged under a mask, the
// other slots kept.
void ConsoleFastPath::LeaveSlots(const ShortCommand& command, SlotWord& slots) {
  slots = (command.slots & command.slot_mask) | (slots & ~command.slot_mask);
}

ConsoleFastPath::SlotWord ConsoleFastPath::LoadSlots(const ConsoleState& state) {
  const auto& slots = state.slots;
  return SlotWord{slots[0]} | SlotWord{slots[1]} << 8 | SlotWord{slots[2]} << 16 |
         SlotWord{slots[3]} << 24 | SlotWord{state.count} << kCountShift;
}

void ConsoleFastPath::StoreSlots(SlotWord slots, ConsoleState& state) {
  for (std::size_t slot = 0; slot < 4; ++slot) {
    state.slots[slot] = static_cast<std::uint8_t>(slots >> (8 * slot));
  }
  state.count = static_cast<std::uint8_t>(slots >> kCountShift);
}

// Carries out the short cursor move, save or restore at `p` (after "ESC [", with eight
// bytes there to read) on `x` and `y` (0..79, 0..24) and the saved place, and returns the
// byte after it, with `command` for the slots it leaves; nullptr for any other sequence.
// Read anew each time: these come seldom enough, and the table keeps the colours.
const std::uint8_t* ConsoleFastPath::ShortMove(const std::uint8_t* p, ConsoleState& state, int& x,
                                               int& y, ShortCommand& command) {
  const int end = LetterPlace(LoadLittle64(p));
  if (end < 0 || !ReadShortCommand(p, end, command) || command.move == 0) return nullptr;
  switch (command.move) {
    case 'A':
      y = std::max(y - command.steps, 0);
      break;
    case 'B':
      y = std::min(y + command.steps, kRows - 1);
      break;
    case 'D':
      x = std::max(x - command.steps, 0);
      break;
    case 's':
      state.saved = {x + 1, y + 1};
      break;
    default:  // u
      x = state.saved.x - 1;
      y = state.saved.y - 1;
      break;
  }
  return p + end + 1;
}

const std::uint8_t* ConsoleFastPath::Take(ConsoleRules& rules, const std::uint8_t* p,
                                          const std::uint8_t* end, bool cooked) {
  const auto run = cooked ? &ConsoleFastPath::Run<true> : &ConsoleFastPath::Run<false>;
  // A write longer than a copy's room runs where it lies up to its last bytes.
  if (end - p > kShortWrite) {
    p = (this->*run)(rules, p, end);
    if (end - p >= kLookahead) return p;  // in front of something it does not take
  }
  // A short write (a line of a display) or a long one's last bytes, copied in front of a
  // row of ESCs, which end every token and stop the path: what it looks at ahead lies in
  // the copy, and the write takes one run, whose start and end are most of a line's cost.
  const auto left = static_cast<std::size_t>(end - p);
  if (left == 0) return p;
  std::memcpy(tail_.data(), p, left);
  std::memset(tail_.data() + left, kEscapeByte, kLookahead);
  const std::uint8_t* const stop =
      (this->*run)(rules, tail_.data(), tail_.data() + left + kLookahead);
  return p + (stop - tail_.data());
}

// One token at a time from one look at the next 32 bytes, with no branch on a run's length
// or a sequence's form: a run of glyphs, CR, LF, BS, BEL, and a short sequence together
// with the run of glyphs after it, which is how art mostly comes. It draws into a row of
// its own with room after its end, so that a run is stored whole, with no look at the
// row's end and no load of the cells it keeps, and it marks the cells it drew; those go
// into the screen's row when the cursor leaves the row or moves back along it, and on
// return. Until then the cursor only moves on, so a run's stores past its end fall on
// cells not drawn yet. What it keeps short is the chain from one token's place to the next
// one's, which the loop cannot guess: a load, a compare and a count of bits. Runs while
// kLookahead bytes are left.
template <bool kCooked>
const std::uint8_t* ConsoleFastPath::Run(ConsoleRules& rules, const std::uint8_t* p,
                                         const std::uint8_t* end) {
  ConsoleState& state = rules.State();
  // Locals, which the stores into the cells cannot alias.
  std::uint8_t attribute = state.attribute;
  int x = state.cursor.x - 1;
  int y = state.cursor.y - 1;
  SlotWord slots = LoadSlots(state);
  const bool wrap = state.wrap;
  const std::uint8_t* const last = end - kLookahead;
  std::uint8_t* stored = rules.RowCells(y + 1);
  int reach = 0;  // the cells drawn lie below this one
  const auto merge = [&] {
    MergeDrawn(stored, line_.data(), drawn_.data(), reach);
    reach = 0;
  };
  const auto next_row = [&] {
    merge();
    if (y == kRows - 1) {
      state.attribute = attribute;  // the new bottom row's blanks
      rules.ScrollUp();
    } else {
      ++y;
    }
    stored = rules.RowCells(y + 1);
  };
  while (p <= last) {
    const std::uint8_t byte = *p;
    // A glyph below 0x20 that begins the run has its bit cleared.
    std::uint64_t run_ends = RunEnds(p);
    int start = 0;  // where the run of glyphs begins
    // ESC, the control byte that art has most, is tested alone and first: among the others
    // the tests became one indirect jump through a table, which every sequence then took.
    if (byte == kEscapeByte) {
      if (p[1] != '[') break;
      const std::uint8_t* const after = ShortSequence(p + 2, slots, attribute, x);
      if (after == nullptr) [[unlikely]] {
        ShortCommand move;
        // Copies of the cursor: the loop's own never have their address taken, which
        // would keep them in memory.
        int moved_x = x;
        int moved_y = y;
        const std::uint8_t* const moved = ShortMove(p + 2, state, moved_x, moved_y, move);
        if (moved == nullptr) break;
        x = moved_x;
        y = moved_y;
        LeaveSlots(move, slots);
        merge();  // the cursor went to another row, or back along this one
        stored = rules.RowCells(y + 1);
        p = moved;
        continue;
      }
      start = static_cast<int>(after - p);
      // A glyph below 0x20 right after it (as the 16 in "ESC[40;34m" 16) is drawn in
      // the same token, not in one of its own. A branch that the loop can guess (art
      // seldom has such glyphs, or has them in a pattern): as a select, the next token's
      // place would wait for the load of that byte.
      if (kLowGlyphs<kCooked>[p[start]]) [[unlikely]] {
        run_ends &= ~(std::uint64_t{1} << start);
        KeepBranch(run_ends);
      }
    } else if (byte < 0x20) {
      if (byte == kCarriageReturn) {
        x = 0;
        ++p;
        if (*p == kLineFeed) {  // the usual line end, taken at once
          next_row();
          ++p;
        } else {
          merge();  // back along the row
        }
        continue;
      } else if (byte == kLineFeed) {
        next_row();
        ++p;
        continue;
      } else if (byte == kBackspace) {
        merge();  // back along the row
        x = std::max(x - 1, 0);
        ++p;
        continue;
      } else if (byte == kBell) {
        ++p;
        continue;
      } else if (kCooked && (byte == kTab || byte == kEndOfText)) {
        break;
      } else {
        run_ends &= ~std::uint64_t{1};
      }
    }
    // The run is drawn to the first byte below 0x20 after its first glyph, or to the end
    // of the 32 bytes looked at, whatever the column (which a C may just have moved): the
    // glyphs past the row's end go into the room behind it, and a branch seldom taken
    // turns back to them, so that where the next token starts never waits for the column.
    const int count = std::countr_zero(run_ends >> start);
    std::uint8_t* const cells = line_.data() + 2 * x;
    std::uint8_t* const marks = drawn_.data() + 2 * x;
    DrawRun(p + start, cells, marks, attribute, std::min(count, 16));
    if (count > 16) [[unlikely]] {
      DrawRun(p + start + 16, cells + 32, marks + 32, attribute, count - 16);
    }
    p += start + count;
    x += count;
    reach = std::min(x, kColumns);
    if (x >= kColumns) [[unlikely]] {
      p -= x - kColumns;  // the glyphs past the row's end, drawn again where they belong
      if (wrap) {
        x = 0;
        next_row();
      } else {
        merge();  // the next glyph covers the last: back along the row
        x = kColumns - 1;
      }
    }
  }
  merge();
  StoreSlots(slots, state);
  state.attribute = attribute;
  state.cursor = {x + 1, y + 1};
  return p;
}

}  // namespace platform
