#pragma once
// Looking back: the view of a host over the rows kept above the screen (KeptRows) and the
// screen below them, as a Linux console's scroll-back shows them. The view holds 24 rows;
// the bottom row is a note of where it stands. The program never sees the keys that move
// it. Esc and q leave the view and go no further, as in a pager; any other key returns to
// the live screen and then reaches the program. Shared by every host that shows the
// screen, so that they move alike.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/pc.hpp"

namespace host_common {

enum class LookBackKey : std::uint8_t {
  kPageUp,    // PgUp (Shift+PgUp): a view higher
  kPageDown,  // PgDn (Shift+PgDn): a view lower, past the screen's top row the live screen
  kTop,       // Shift+Home: the oldest kept row
  kLive,      // Shift+End: the live screen
  kWheelUp,   // the mouse wheel: a few rows
  kWheelDown,
};

class LookBack {
 public:
  static constexpr int kViewRows = platform::kRows - 1;  // the note takes the last row
  static constexpr int kWheelRows = 3;
  static constexpr std::uint8_t kNoteAttribute = 0x70;  // black on light grey

  bool Active() const { return active_; }
  // Moves the view with `kept_rows` rows kept above the screen.
  void Move(LookBackKey key, std::size_t kept_rows);
  void Leave() { active_ = false; }
  // Whether `key`, typed while the view is up, only leaves it (Esc, q and Q): the key
  // meant for the view never reaches the program, which may take Esc as "quit".
  static bool OnlyLeaves(platform::BiosKey key) {
    return key.code == 27 || key.code == 'q' || key.code == 'Q';
  }

  // The view as screen cells: rows 1-24 the rows in view, row 25 the note.
  void Compose(const platform::Pc& pc, platform::ScreenBuffer& shown) const;
  // The note's text: where the view stands among all the rows (kept and on the screen).
  std::string Note(std::size_t kept_rows) const;

 private:
  // The view's first row, counted over the kept rows (0 the oldest) and the screen's rows
  // below them; the live screen counts as one row below the screen's top row.
  std::size_t First(std::size_t kept_rows) const;

  bool active_ = false;
  std::size_t first_ = 0;
};

}  // namespace host_common
