#include "display/draw_image.hpp"

#include <cstddef>
#include <string_view>

#include "display/images/images.hpp"
#include "platform/screen_buffer.hpp"

namespace display {
namespace {

constexpr std::uint16_t kLogoCell = 0;
constexpr std::uint16_t kListFrameCell = 160;   // (1, 3)
constexpr std::uint16_t kInfoPanelCell = 1680;  // (1, 22)

// A red full block, just right of the list frame's lower right corner.
constexpr std::string_view kRedBlock = "\x1b[0;31m\xDB";
// The info panel's upper left corner in bright white, then the attribute reset.
constexpr std::string_view kPanelCorner = "\x1b[1;37m\xDA\x1b[0m";

}  // namespace

void DrawImage(platform::Pc& pc, const ScreenImage& image, std::uint16_t start_cell) {
  const std::size_t row_bytes = 2 * std::size_t{image.Width()};
  const std::span<const std::uint8_t> cells = image.Cells();
  platform::ScreenBuffer& screen = pc.Screen();
  for (std::size_t row = 0; row < image.Height(); ++row) {
    const std::size_t first_cell = start_cell + platform::kColumns * row;
    if (first_cell >= platform::kCells) break;        // this row and all below lie past cell 1999
    if ((row + 1) * row_bytes > cells.size()) break;  // the stored cell block ends here
    // One block move; the buffer drops what would fall past its last cell.
    screen.WriteBytes(2 * first_cell, cells.subspan(row * row_bytes, row_bytes));
  }
  // The cells show at once: a host may present them; cursor and driver state are untouched.
  pc.CellsWritten();
}

void DrawLogoBackground(platform::Pc& pc) { DrawImage(pc, images::LogoScreen(), kLogoCell); }

void DrawListFrame(platform::Pc& pc) {
  DrawImage(pc, images::ListFrame(), kListFrameCell);
  pc.GotoXY(18, 19);
  pc.Write(kRedBlock);
}

void DrawInfoPanel(platform::Pc& pc) {
  DrawImage(pc, images::InfoPanel(), kInfoPanelCell);
  pc.GotoXY(1, 22);
  pc.Write(kPanelCorner);
}

}  // namespace display
