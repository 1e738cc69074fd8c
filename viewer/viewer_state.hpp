#pragma once
// The viewer's shared state: zero or empty at program start, given its start values once
// by the start-up, then read and written by the list, the browser, the info panel, the
// mask dialog, the file display and the scroller.

#include <array>
#include <cstdint>

#include "display/palette.hpp"
#include "packdata/group_table.hpp"
#include "packdata/info_record.hpp"
#include "platform/record_file.hpp"
#include "platform/short_string.hpp"
#include "platform/text_file.hpp"

namespace viewer {

// The ten art groups (packdata/group_table.hpp).
using packdata::GroupTable;
using packdata::kGroupCount;

inline constexpr int kWindowEntries = 13;
using FileKeyString = platform::ShortString<12>;

// Display speeds.
inline constexpr std::uint8_t kSpeedSlow = 1;
inline constexpr std::uint8_t kSpeedMedium = 2;
inline constexpr std::uint8_t kSpeedFast = 3;

struct ViewerState {
  // Row of the highlighted entry within the list window, 1..13 (screen row + 5).
  std::int16_t CurrentLine = 0;
  // Position of the highlighted file in the whole list, from 1. Widened from 16 bits, so
  // that a list of any length can be walked to its end.
  std::int32_t CurrentIndex = 0;
  // One more than the number of files listed. Widened from 8 bits for the same reason:
  // the browser's bound is the list's real length.
  std::int32_t FileCount = 0;
  std::uint8_t QuitFlag = 0;
  // Flag g-1 for group g: 1 = listed.
  std::array<std::uint8_t, kGroupCount> GroupMask{};
  std::uint8_t DisplaySpeed = 0;
  // Entry i-1 for window row i.
  std::array<FileKeyString, kWindowEntries> ListWindow{};
  platform::TextFile ListFile;
  platform::RecordFile InfoFile{packdata::kInfoRecordSize};
  platform::ShortString<80> ScrollerLine;
  platform::TextFile ScrollerFile;

  // The palette service's own state, saved at start.
  display::PaletteControl Palette;
};

}  // namespace viewer
