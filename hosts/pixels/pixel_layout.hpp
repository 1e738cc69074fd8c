#pragma once
// Where the picture goes on the terminal and how large: the largest whole scale that fits
// the terminal's pixels (and the largest image the terminal takes), clear of its last line,
// at the top left or centred in whole cells, and never larger than a frame the memory
// budget holds. Without a known cell size the picture goes at scale 1 to the top left.

#include <cstdint>

#include "hosts/pixels/picture.hpp"

namespace pixels {

// The largest whole scale of a pixel display: 8 makes the 720x400 picture 5760x3200, as
// much as an 8K screen shows with room for the terminal's last line.
inline constexpr int kMaxPixelScale = 8;
// The most that one scaled frame (three bytes a pixel) may take: the terminal holds the
// frame whole, and a sixel encoder holds its rows. 64 MiB is the 720x400 picture at scale 8.
inline constexpr std::int64_t kPixelFrameBudgetBytes = std::int64_t{64} << 20;
// The largest text area, in pixels either way, that a terminal's size is believed at: no
// screen is larger. A size beyond it (a cell of 65536x65536 pixels), or a cell under one
// pixel, is a size that can't be used.
inline constexpr int kMaxTerminalPixels = 32768;

enum class Protocol { kSixel, kKitty };
enum class Alignment { kTopLeft, kCentre };

// What is known of the terminal: its cells, and its pixels as the system (TIOCGWINSZ) or
// the terminal itself (the probe's reports) tell them; 0 where nothing was told.
struct TerminalRoom {
  int columns = 0;
  int rows = 0;
  int width_px = 0;  // the text area, from the system
  int height_px = 0;
  int cell_width_px = 0;  // from the terminal's report
  int cell_height_px = 0;
  int text_width_px = 0;  // from the terminal's report
  int text_height_px = 0;
  int max_width_px = 0;  // the largest image the terminal takes; 0 when not told
  int max_height_px = 0;
};

struct PixelLayout {
  bool fits = false;  // the picture fits at scale 1 (assumed when the cell size is unknown)
  int scale = 1;
  CellPlace place;
  int cell_width_px = 0;  // 0 when unknown
  int cell_height_px = 0;
  // Sizes in pixels were told, none of which can be used (see kMaxTerminalPixels): the
  // layout is then that of nothing told.
  bool sizes_unusable = false;
};

// The largest scale, at most kMaxPixelScale, at which a picture of `width` x `height`
// pixels stays within kPixelFrameBudgetBytes; 1 for a picture larger than the budget.
int BudgetScale(int width, int height);

// The layout of a picture of `width` x `height` pixels. A sixel terminal that doesn't say
// how large an image it takes gets scale 1: xterm, for one, cuts images at 1000x1000. The
// system's size goes first, then the terminal's cell report, then its text area report;
// a size that can't be used is passed over.
PixelLayout ChooseLayout(const TerminalRoom& room, Protocol protocol, Alignment alignment,
                         int width, int height);

}  // namespace pixels
