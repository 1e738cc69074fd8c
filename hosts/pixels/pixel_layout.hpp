#pragma once
// Where the picture goes on the terminal and how large: the largest whole scale that fits
// the terminal's pixels (and the largest image the terminal takes), clear of its last line,
// at the top left or centred in whole cells. Without a known cell size the picture goes at
// scale 1 to the top left.

#include "hosts/pixels/picture.hpp"

namespace pixels {

enum class Protocol { kSixel, kKitty };
enum class Alignment { kTopLeft, kCentre };

// What is known of the terminal: its cells, and its pixels as the system (TIOCGWINSZ) or
// the terminal itself (the probe's reports) tell them; 0 where nothing was told.
struct TerminalRoom {
  int columns = 0;
  int rows = 0;
  int width_px = 0;        // the text area, from the system
  int height_px = 0;
  int cell_width_px = 0;   // from the terminal's report
  int cell_height_px = 0;
  int text_width_px = 0;   // from the terminal's report
  int text_height_px = 0;
  int max_width_px = 0;    // the largest image the terminal takes; 0 when not told
  int max_height_px = 0;
};

struct PixelLayout {
  bool fits = false;  // the picture fits at scale 1 (assumed when the cell size is unknown)
  int scale = 1;
  CellPlace place;
  int cell_width_px = 0;  // 0 when unknown
  int cell_height_px = 0;
};

// The layout of a picture of `width` x `height` pixels. A sixel terminal that doesn't say
// how large an image it takes gets scale 1: xterm, for one, cuts images at 1000x1000.
PixelLayout ChooseLayout(const TerminalRoom& room, Protocol protocol, Alignment alignment,
                         int width, int height);

}  // namespace pixels
