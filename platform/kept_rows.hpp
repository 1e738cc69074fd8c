#pragma once
// The rows that scrolled off the top of the screen, oldest first: the last kCapacity of
// them, each the 160 bytes of a screen row (character, attribute). The console driver
// keeps a row here each time it scrolls; clearing the screen forgets them all. A host
// shows them when the user looks back; a picture of a whole piece starts with them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/screen_buffer.hpp"

namespace platform {

class KeptRows {
 public:
  static constexpr std::size_t kCapacity = 10'000;

  // Keeps a copy of `row`; past kCapacity the oldest row goes.
  void Keep(const std::uint8_t* row);
  void Clear();

  std::size_t Count() const { return count_; }
  // Row `index`, 0 the oldest.
  std::span<const std::uint8_t, kRowBytes> Row(std::size_t index) const;

 private:
  // A ring: grown as rows come, up to kCapacity rows, then reused from its oldest row.
  std::vector<std::uint8_t> bytes_;
  std::size_t first_ = 0;  // the ring slot of the oldest row
  std::size_t count_ = 0;
};

}  // namespace platform
