#pragma once
// The console's fast path: the tokens that art is mostly made of, taken many bytes at a
// time beside the plain rules (console_rules.hpp). Its contract:
// - It is called only while the rules read text, and takes bytes from the start of what
//   it is given: runs of glyphs, CR, LF, BS, BEL, and short colour, cursor-move, save and
//   restore sequences (at most three parameters of at most two digits: "ESC[1;31m",
//   "ESC[5C", "ESC[2A", "ESC[s").
// - It stops in front of anything else: any other sequence, an ESC not followed by '[',
//   a sequence that the end of the bytes cuts, and in a cooked write a TAB or a 26.
// - What it took leaves exactly the state the rules would have left, byte for byte: the
//   cells, the cursor, the attribute and the parameter slots and count, which a later
//   sequence can read (an empty quoted string turns the count back past 0).
// The driver is the rules plus one call to Take; ZARNE_PORTABLE builds the portable code
// that the web build runs in place of SSE2.

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/console_rules.hpp"

namespace platform {

class ConsoleFastPath {
 public:
  // Takes what it can from [p, end) and returns where it stopped. `cooked`: the write is
  // DOS's cooked write, which acts on TAB and 26 before the driver sees them.
  const std::uint8_t* Take(ConsoleRules& rules, const std::uint8_t* p, const std::uint8_t* end,
                           bool cooked);

  // Bytes that one token looks at ahead of its place.
  static constexpr std::ptrdiff_t kLookahead = 48;
  // The longest write that is copied whole, and so taken in one run.
  static constexpr std::ptrdiff_t kShortWrite = 256;

 private:
  // A short sequence as the fast path carries it out, kept under its bytes after "ESC [".
  struct ShortCommand {
    std::uint64_t bytes = 0;   // up to its letter, the rest 0; 0 for none (a letter is not 0)
    std::uint8_t keep = 0xFF;  // the attribute becomes (attribute & keep) | set
    std::uint8_t set = 0;
    std::uint8_t forward = 0;     // columns forward: 0 for an m
    std::uint8_t move = 0;        // A, B, D, s or u (never in the table); 0 for an m or a C
    std::uint8_t steps = 0;       // rows or columns of an A, B or D
    std::uint64_t slots = 0;      // slots 0..3 and the count as it leaves them (a SlotWord)
    std::uint64_t slot_mask = 0;  // the bytes it writes: its slots and the count
  };
  static constexpr int kShortCommandBits = 10;
  static constexpr std::size_t kRowSlack = 64;

  // Slots 0..3 in bits 0..31 (slot n from bit 8n on) and the count in bits 32..39: one
  // word, which the loop keeps in a local and merges under one mask per sequence.
  using SlotWord = std::uint64_t;
  static constexpr int kCountShift = 32;

  static bool ReadShortCommand(const std::uint8_t* p, int end, ShortCommand& command);
  const std::uint8_t* ShortSequence(const std::uint8_t* p, SlotWord& slots, std::uint8_t& attribute,
                                    int& x);
  static const std::uint8_t* ShortMove(const std::uint8_t* p, ConsoleState& state, int& x, int& y,
                                       ShortCommand& command);
  static void LeaveSlots(const ShortCommand& command, SlotWord& slots);
  static SlotWord LoadSlots(const ConsoleState& state);
  static void StoreSlots(SlotWord slots, ConsoleState& state);
  template <bool kCooked>  // whether TAB and 26 stop it
  const std::uint8_t* Run(ConsoleRules& rules, const std::uint8_t* p, const std::uint8_t* end);

  // The row being drawn, with room behind it, and a mark per byte of the cells drawn
  // (0xFF); the marks are all clear between calls.
  alignas(16) std::array<std::uint8_t, kRowBytes + kRowSlack> line_{};
  alignas(16) std::array<std::uint8_t, kRowBytes + kRowSlack> drawn_{};
  // A short write or a long one's last bytes, with a stop behind them.
  alignas(16) std::array<std::uint8_t, kShortWrite + kLookahead> tail_{};
  std::array<ShortCommand, std::size_t{1} << kShortCommandBits> short_commands_{};
};

}  // namespace platform
