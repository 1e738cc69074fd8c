#pragma once
// The BIOS keyboard buffer: a ring of 16 slots that holds 15 keys; a key typed into a
// full buffer is dropped. An ordinary key is its code; an extended key is 0 followed by
// its scan code. The Ctrl-Break flag is noted here and acted on at the next key read.

#include <array>
#include <cstdint>
#include <optional>

namespace platform {

struct BiosKey {
  std::uint8_t code = 0;  // 0 for an extended key
  std::uint8_t scan = 0;  // the scan code of an extended key
  friend bool operator==(const BiosKey&, const BiosKey&) = default;
};

inline constexpr BiosKey OrdinaryKey(std::uint8_t code) { return BiosKey{code, 0}; }
inline constexpr BiosKey ExtendedKey(std::uint8_t scan) { return BiosKey{0, scan}; }

// Scan codes of the extended keys the program knows.
namespace scan {
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kF1 = 59;
inline constexpr std::uint8_t kF2 = 60;
inline constexpr std::uint8_t kAltD = 32;

// The scan code of a letter key a..z (either case) on a PC keyboard: Alt with the letter
// is the extended key 0 and this. 0 for a byte that is no letter.
std::uint8_t OfLetter(char letter);
}  // namespace scan

class Keyboard {
 public:
  static constexpr int kCapacity = 15;

  // Returns false when the buffer was full and the key was dropped.
  bool Type(BiosKey key);
  std::optional<BiosKey> Take();
  bool HasKey() const { return count_ > 0; }
  int Count() const { return count_; }

  void SignalBreak() { break_pending_ = true; }
  bool BreakPending() const { return break_pending_; }

 private:
  std::array<BiosKey, kCapacity> ring_{};
  int head_ = 0;
  int count_ = 0;
  bool break_pending_ = false;
};

}  // namespace platform
