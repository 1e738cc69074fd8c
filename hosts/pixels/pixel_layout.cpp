#include "hosts/pixels/pixel_layout.hpp"

#include <algorithm>
#include <optional>
#include <utility>

namespace pixels {
namespace {

struct CellSize {
  int width = 0;
  int height = 0;
};

// The cell of a text area of `width` x `height` pixels in the room's cells, when that area
// can be believed.
std::optional<CellSize> CellOfArea(std::int64_t width, std::int64_t height,
                                   const TerminalRoom& room) {
  if (width > kMaxTerminalPixels || height > kMaxTerminalPixels || width < room.columns ||
      height < room.rows) {
    return std::nullopt;
  }
  return CellSize{static_cast<int>(width / room.columns), static_cast<int>(height / room.rows)};
}

struct CellFound {
  std::optional<CellSize> cell;
  bool told = false;  // some size was told
};

// The system's pixel size first (it follows a resize), then the terminal's reports.
CellFound CellSizeOf(const TerminalRoom& room) {
  CellFound found;
  if (room.columns <= 0 || room.rows <= 0) return found;
  const auto columns = static_cast<std::int64_t>(room.columns);
  const auto rows = static_cast<std::int64_t>(room.rows);
  const std::pair<std::int64_t, std::int64_t> areas[] = {
      {room.width_px, room.height_px},
      {columns * room.cell_width_px, rows * room.cell_height_px},
      {room.text_width_px, room.text_height_px},
  };
  for (const auto& [width, height] : areas) {
    if (width <= 0 || height <= 0) continue;
    found.told = true;
    found.cell = CellOfArea(width, height, room);
    if (found.cell) return found;
  }
  return found;
}

}  // namespace

int BudgetScale(int width, int height) {
  const std::int64_t frame = std::int64_t{std::max(width, 1)} * std::max(height, 1) * 3;
  int scale = kMaxPixelScale;
  while (scale > 1 && frame * scale * scale > kPixelFrameBudgetBytes) --scale;
  return scale;
}

PixelLayout ChooseLayout(const TerminalRoom& room, Protocol protocol, Alignment alignment,
                         int width, int height) {
  PixelLayout layout;
  const CellFound found = CellSizeOf(room);
  if (!found.cell || width <= 0 || height <= 0) {
    layout.fits = true;  // nothing to measure by: the picture as it is, at the top left
    layout.sizes_unusable = found.told && !found.cell;
    return layout;
  }
  const CellSize cell = *found.cell;
  layout.cell_width_px = cell.width;
  layout.cell_height_px = cell.height;
  // The last line stays free: a sixel terminal puts its cursor there under the picture.
  const int room_width = room.columns * cell.width;
  const int room_height = (room.rows - 1) * cell.height;
  int scale = std::min({room_width / width, room_height / height, BudgetScale(width, height)});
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
