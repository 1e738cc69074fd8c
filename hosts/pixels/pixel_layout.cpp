#include "hosts/pixels/pixel_layout.hpp"

#include <algorithm>

namespace pixels {
namespace {

struct CellSize {
  int width = 0;
  int height = 0;
};

// The system's pixel size first (it follows a resize), then the terminal's reports.
CellSize CellSizeOf(const TerminalRoom& room) {
  if (room.columns <= 0 || room.rows <= 0) return {};
  if (room.width_px > 0 && room.height_px > 0) {
    return {room.width_px / room.columns, room.height_px / room.rows};
  }
  if (room.cell_width_px > 0 && room.cell_height_px > 0) {
    return {room.cell_width_px, room.cell_height_px};
  }
  if (room.text_width_px > 0 && room.text_height_px > 0) {
    return {room.text_width_px / room.columns, room.text_height_px / room.rows};
  }
  return {};
}

}  // namespace

PixelLayout ChooseLayout(const TerminalRoom& room, Protocol protocol, Alignment alignment,
                         int width, int height) {
  PixelLayout layout;
  const CellSize cell = CellSizeOf(room);
  if (cell.width <= 0 || cell.height <= 0 || width <= 0 || height <= 0) {
    layout.fits = true;  // nothing to measure by: the picture as it is, at the top left
    return layout;
  }
  layout.cell_width_px = cell.width;
  layout.cell_height_px = cell.height;
  // The last line stays free: a sixel terminal puts its cursor there under the picture.
  const int room_width = room.columns * cell.width;
  const int room_height = (room.rows - 1) * cell.height;
  int scale = std::min(room_width / width, room_height / height);
  if (room.max_width_px > 0 && room.max_height_px > 0) {
    scale = std::min({scale, room.max_width_px / width, room.max_height_px / height});
  } else if (protocol == Protocol::kSixel) {
    scale = std::min(scale, 1);
  }
  layout.fits = scale >= 1;
  layout.scale = std::max(scale, 1);
  if (alignment == Alignment::kCentre && layout.fits) {
    const int columns_used = (width * layout.scale + cell.width - 1) / cell.width;
    const int rows_used = (height * layout.scale + cell.height - 1) / cell.height;
    layout.place.column = std::max(0, (room.columns - columns_used) / 2);
    layout.place.row = std::max(0, (room.rows - 1 - rows_used) / 2);
  }
  return layout;
}

}  // namespace pixels
