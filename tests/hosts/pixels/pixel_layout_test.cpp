// Where the picture goes: the scale from the terminal's pixels as the system or the
// terminal tells them, the image limit, the last line kept free, the centring in cells.

#include "hosts/pixels/pixel_layout.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace pixels_test {
namespace {

using pixels::Alignment;
using pixels::PixelLayout;
using pixels::Protocol;
using pixels::TerminalRoom;

TEST(PixelLayout, ScaleAndPlaceFollowTheRoomTheTerminalTells) {
  struct Case {
    const char* name;
    TerminalRoom room;
    Protocol protocol;
    Alignment alignment;
    PixelLayout want;
  };
  const Case cases[] = {
      {"nothing told: scale 1 at the top left",
       {.columns = 80, .rows = 25},
       Protocol::kKitty,
       Alignment::kCentre,
       {true, 1, {0, 0}, 0, 0}},
      {"system pixels: the largest whole scale",
       {.columns = 200, .rows = 60, .width_px = 2000, .height_px = 1200},
       Protocol::kKitty,
       Alignment::kTopLeft,
       {true, 2, {0, 0}, 10, 20}},
      {"the last line stays free",
       {.columns = 80, .rows = 21, .width_px = 800, .height_px = 420},
       Protocol::kKitty,
       Alignment::kTopLeft,
       {true, 1, {0, 0}, 10, 20}},
      {"too small",
       {.columns = 80, .rows = 20, .width_px = 800, .height_px = 400},
       Protocol::kKitty,
       Alignment::kTopLeft,
       {false, 1, {0, 0}, 10, 20}},
      {"the terminal's cell report when the system has no pixels",
       {.columns = 200, .rows = 60, .cell_width_px = 10, .cell_height_px = 20},
       Protocol::kKitty,
       Alignment::kTopLeft,
       {true, 2, {0, 0}, 10, 20}},
      {"the terminal's text area report last",
       {.columns = 200, .rows = 60, .text_width_px = 2000, .text_height_px = 1200},
       Protocol::kKitty,
       Alignment::kTopLeft,
       {true, 2, {0, 0}, 10, 20}},
      {"sixel without a told limit: scale 1",
       {.columns = 200, .rows = 60, .width_px = 2000, .height_px = 1200},
       Protocol::kSixel,
       Alignment::kTopLeft,
       {true, 1, {0, 0}, 10, 20}},
      {"sixel within its told limit",
       {.columns = 200,
        .rows = 60,
        .width_px = 2000,
        .height_px = 1200,
        .max_width_px = 1000,
        .max_height_px = 1000},
       Protocol::kSixel,
       Alignment::kTopLeft,
       {true, 1, {0, 0}, 10, 20}},
      {"sixel with room in its limit",
       {.columns = 200,
        .rows = 60,
        .width_px = 2000,
        .height_px = 1200,
        .max_width_px = 2000,
        .max_height_px = 2000},
       Protocol::kSixel,
       Alignment::kTopLeft,
       {true, 2, {0, 0}, 10, 20}},
      {"centred in whole cells above the last line",
       {.columns = 100, .rows = 30, .width_px = 1000, .height_px = 600},
       Protocol::kKitty,
       Alignment::kCentre,
       {true, 1, {4, 14}, 10, 20}},
      {"a window of 30000x16000 pixels: the scale the frame's budget allows",
       {.columns = 200, .rows = 100, .width_px = 30000, .height_px = 16000},
       Protocol::kKitty,
       Alignment::kTopLeft,
       {true, pixels::kMaxPixelScale, {0, 0}, 150, 160}},
      {"a sixel limit beyond the budget",
       {.columns = 200,
        .rows = 100,
        .width_px = 30000,
        .height_px = 16000,
        .max_width_px = 30000,
        .max_height_px = 16000},
       Protocol::kSixel,
       Alignment::kTopLeft,
       {true, pixels::kMaxPixelScale, {0, 0}, 150, 160}},
      {"a system size beyond belief passed over for the cell report",
       {.columns = 80,
        .rows = 25,
        .width_px = 65535,
        .height_px = 65535,
        .cell_width_px = 10,
        .cell_height_px = 20},
       Protocol::kKitty,
       Alignment::kTopLeft,
       {true, 1, {0, 0}, 10, 20}},
      {"a cell of 65536x65536 pixels: can't be used",
       {.columns = 80, .rows = 25, .cell_width_px = 65536, .cell_height_px = 65536},
       Protocol::kKitty,
       Alignment::kCentre,
       {true, 1, {0, 0}, 0, 0, true}},
      {"a text area of 65535x65535 pixels: can't be used",
       {.columns = 80, .rows = 25, .text_width_px = 65535, .text_height_px = 65535},
       Protocol::kKitty,
       Alignment::kCentre,
       {true, 1, {0, 0}, 0, 0, true}},
      {"a text area of fewer pixels than cells: can't be used",
       {.columns = 80, .rows = 25, .text_width_px = 40, .text_height_px = 400},
       Protocol::kSixel,
       Alignment::kCentre,
       {true, 1, {0, 0}, 0, 0, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PixelLayout got = pixels::ChooseLayout(c.room, c.protocol, c.alignment, 720, 400);
    EXPECT_EQ(got.fits, c.want.fits);
    EXPECT_EQ(got.scale, c.want.scale);
    EXPECT_EQ(got.place.row, c.want.place.row);
    EXPECT_EQ(got.place.column, c.want.place.column);
    EXPECT_EQ(got.cell_width_px, c.want.cell_width_px);
    EXPECT_EQ(got.cell_height_px, c.want.cell_height_px);
    EXPECT_EQ(got.sizes_unusable, c.want.sizes_unusable);
  }
}

TEST(PixelLayout, BudgetScaleKeepsTheFrameWithinItsBudget) {
  struct Case {
    int width;
    int height;
    int scale;
  };
  // 720x400 at 9 would be 74 MB, over the 64 MiB; a small picture stops at the largest scale.
  const Case cases[] = {
      {720, 400, 8}, {1440, 800, 4}, {10, 10, pixels::kMaxPixelScale}, {100'000, 100'000, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(pixels::BudgetScale(c.width, c.height), c.scale) << c.width << "x" << c.height;
    if (c.scale > 1) {
      EXPECT_LE(std::int64_t{c.width} * c.height * 3 * c.scale * c.scale,
                pixels::kPixelFrameBudgetBytes);
    }
  }
}

}  // namespace
}  // namespace pixels_test
