#pragma once
// The keys typed on a real keyboard on their way to the BIOS buffer. Keys that don't fit the
// buffer's 15 wait here, in order, until the program has read some, so that a burst of
// typing arrives whole; a burst longer than kMaxWaitingKeys loses its end. A Ctrl-Break
// acts at once, ahead of the waiting keys, as the PC's does.

#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/keyboard.hpp"

namespace host_common {

class KeyQueue {
 public:
  static constexpr std::size_t kMaxWaitingKeys = 4096;

  void Push(platform::BiosKey key);
  void NoteBreak() {
    break_noted_ = true;
    leaving_key_held_ = false;
    ++taken_;
  }
  // While a look-back view is up: the next key, if it only leaves the view
  // (LookBack::OnlyLeaves), is counted as taken but not kept.
  void HoldLeavingKey(bool hold) { leaving_key_held_ = hold; }
  // Whether a break was noted and not yet delivered.
  bool BreakNoted() const { return break_noted_; }
  // Moves what fits into `keyboard`, and a noted break.
  void Deliver(platform::Keyboard& keyboard);
  std::size_t Waiting() const { return keys_.size(); }
  // Moves only a noted break (while the keys are held).
  void DeliverBreak(platform::Keyboard& keyboard);
  // How many keys and breaks have come, kept or not: a key that came after a moment
  // shows as a larger count.
  std::uint64_t Taken() const { return taken_; }

 private:
  std::deque<platform::BiosKey> keys_;
  bool break_noted_ = false;
  bool leaving_key_held_ = false;
  std::uint64_t taken_ = 0;
};

}  // namespace host_common
