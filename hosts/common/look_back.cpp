#include "hosts/common/look_back.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace host_common {

std::size_t LookBack::First(std::size_t kept_rows) const {
  // Rows kept may have gone (the screen cleared) since the view moved.
  return std::min(first_, kept_rows);
}

void LookBack::Move(LookBackKey key, std::size_t kept_rows) {
  // From the live screen a move starts one row below the screen's top row, so that a view
  // up holds the screen's top row at its foot, and a move down returns.
  const auto live = static_cast<long long>(kept_rows) + 1;
  long long first = active_ ? static_cast<long long>(First(kept_rows)) : live;
  switch (key) {
    case LookBackKey::kPageUp:
      first -= kViewRows;
      break;
    case LookBackKey::kPageDown:
      first += kViewRows;
      break;
    case LookBackKey::kWheelUp:
      first -= kWheelRows;
      break;
    case LookBackKey::kWheelDown:
      first += kWheelRows;
      break;
    case LookBackKey::kTop:
      first = 0;
      break;
    case LookBackKey::kLive:
      first = live;
      break;
  }
  if (first >= live) {
    active_ = false;
    return;
  }
  active_ = true;
  first_ = static_cast<std::size_t>(std::max(first, 0LL));
}

void LookBack::Compose(const platform::Pc& pc, platform::ScreenBuffer& shown) const {
  const platform::KeptRows& kept = pc.Console().Kept();
  const auto& screen = pc.Screen().Bytes();
  const std::size_t first = First(kept.Count());
  std::array<std::uint8_t, platform::kScreenBytes> cells{};
  for (std::size_t row = 0; row < static_cast<std::size_t>(kViewRows); ++row) {
    const std::size_t line = first + row;
    const std::uint8_t* from = line < kept.Count()
                                   ? kept.Row(line).data()
                                   : screen.data() + (line - kept.Count()) * platform::kRowBytes;
    std::memcpy(cells.data() + row * platform::kRowBytes, from, platform::kRowBytes);
  }
  const std::string note = Note(kept.Count());
  std::uint8_t* note_row = cells.data() + static_cast<std::size_t>(kViewRows) * platform::kRowBytes;
  for (std::size_t x = 0; x < static_cast<std::size_t>(platform::kColumns); ++x) {
    note_row[2 * x] = static_cast<std::uint8_t>(x < note.size() ? note[x] : ' ');
    note_row[2 * x + 1] = kNoteAttribute;
  }
  shown.WriteBytes(0, cells);
}

std::string LookBack::Note(std::size_t kept_rows) const {
  const std::size_t first = First(kept_rows);
  const std::size_t total = kept_rows + static_cast<std::size_t>(platform::kRows);
  std::string note = " Look back, rows " + std::to_string(first + 1) + "-" +
                     std::to_string(first + static_cast<std::size_t>(kViewRows)) + " of " +
                     std::to_string(total);
  // The keys at the row's right end, as far as they fit.
  constexpr std::string_view kKeys = "PgUp PgDn Shift+Home  Esc: live ";
  const std::size_t columns = static_cast<std::size_t>(platform::kColumns);
  if (note.size() + 2 + kKeys.size() <= columns) {
    note.resize(columns - kKeys.size(), ' ');
    note += kKeys;
  }
  note.resize(std::min(note.size(), columns));
  return note;
}

}  // namespace host_common
