// Direct video copy: where the cells land, what is dropped, and what is left alone.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "display/draw_image.hpp"
#include "display/images/images.hpp"
#include "tests/display/display_test_support.hpp"

namespace {

using display::ScreenImage;

constexpr std::uint8_t kSentinelCharacter = 'x';
constexpr std::uint8_t kSentinelAttribute = 0x5A;

class DrawImageTest : public ::testing::Test {
 protected:
  // A screen of sentinels shows every cell that a copy touches.
  void FillSentinels() { pc_.Screen().Fill(kSentinelCharacter, kSentinelAttribute); }
  std::array<std::uint8_t, platform::kScreenBytes> Snapshot() const { return pc_.Screen().Bytes(); }
  bool Untouched(int cell) const {
    return pc_.Screen().Bytes()[2 * static_cast<std::size_t>(cell)] == kSentinelCharacter &&
           pc_.Screen().Bytes()[2 * static_cast<std::size_t>(cell) + 1] == kSentinelAttribute;
  }
  bool CellIsImageCell(int cell, const ScreenImage& image, std::size_t image_cell) const {
    const auto& bytes = pc_.Screen().Bytes();
    return bytes[2 * static_cast<std::size_t>(cell)] == image.Cells()[2 * image_cell] &&
           bytes[2 * static_cast<std::size_t>(cell) + 1] == image.Cells()[2 * image_cell + 1];
  }

  display_test::ClockHost host_;
  platform::Pc pc_{host_};
};

// A small image made here: cell i of it is the character 'a' + i in attribute 0x10 + i.
std::vector<std::uint8_t> FixtureImage(std::uint16_t width, std::uint16_t height) {
  std::vector<std::uint8_t> stored = {static_cast<std::uint8_t>(width),
                                      0,
                                      static_cast<std::uint8_t>(height),
                                      0,
                                      static_cast<std::uint8_t>(width * height * 2),
                                      0};
  for (int i = 0; i < width * height; ++i) {
    stored.push_back(static_cast<std::uint8_t>('a' + i));
    stored.push_back(static_cast<std::uint8_t>(0x10 + i));
  }
  return stored;
}

TEST_F(DrawImageTest, RowsLandEightyCellsApartAndWrapLikeTheLinearBuffer) {
  struct Case {
    const char* what;
    std::uint16_t width, height, start_cell;
    std::vector<int> expected_cells;  // screen cell of image cell 0, 1, ...
  };
  const std::vector<Case> cases = {
      {"top left", 3, 2, 0, {0, 1, 2, 80, 81, 82}},
      {"a row that runs past column 80 goes on at column 1", 3, 2, 79, {79, 80, 81, 159, 160, 161}},
      {"rows past the last cell are dropped", 2, 3, 1919, {1919, 1920, 1999, 2000, -1, -1}},
      {"the last cell", 2, 1, 1999, {1999, 2000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FillSentinels();
    const std::vector<std::uint8_t> stored = FixtureImage(c.width, c.height);
    const ScreenImage image{stored};
    display::DrawImage(pc_, image, c.start_cell);
    std::vector<bool> written(platform::kCells, false);
    for (std::size_t i = 0; i < c.expected_cells.size(); ++i) {
      const int cell = c.expected_cells[i];
      if (cell < 0 || cell >= platform::kCells) continue;
      EXPECT_TRUE(CellIsImageCell(cell, image, i)) << "image cell " << i;
      written[static_cast<std::size_t>(cell)] = true;
    }
    for (int cell = 0; cell < platform::kCells; ++cell) {
      if (!written[static_cast<std::size_t>(cell)]) {
        EXPECT_TRUE(Untouched(cell)) << "cell " << cell;
      }
    }
  }
}

TEST_F(DrawImageTest, MaskBarDropsItsLastTwoCellsAndWritesNothingPastTheEnd) {
  FillSentinels();
  const ScreenImage bar = display::images::MaskBar();
  display::DrawImage(pc_, bar, 1922);
  for (int x = 3; x <= 80; ++x) {
    EXPECT_TRUE(CellIsImageCell(1920 + x - 1, bar, static_cast<std::size_t>(x - 3))) << x;
  }
  // Nothing wraps round to the top, and the rest of the screen is as it was.
  for (int cell = 0; cell < 1922; ++cell) EXPECT_TRUE(Untouched(cell)) << cell;
  EXPECT_EQ(display_test::ScreenText(pc_, 25, 27, 54), "SPACE=Toggle Group  ESC=Exit");
}

TEST_F(DrawImageTest, InfoPanelEndsExactlyOnTheLastCell) {
  FillSentinels();
  const ScreenImage panel = display::images::InfoPanel();
  display::DrawImage(pc_, panel, 1680);
  for (int cell = 0; cell < 1680; ++cell) EXPECT_TRUE(Untouched(cell)) << cell;
  for (int cell = 1680; cell < platform::kCells; ++cell) {
    EXPECT_TRUE(CellIsImageCell(cell, panel, static_cast<std::size_t>(cell - 1680))) << cell;
  }
}

TEST_F(DrawImageTest, LeavesTheCursorAndTheDriverStateAlone) {
  pc_.GotoXY(5, 7);
  pc_.Write("\x1b[s");
  pc_.GotoXY(40, 12);
  pc_.Write("\x1b[1;33m");
  const std::uint8_t attribute = pc_.Console().CurrentAttribute();
  const platform::CursorShape shape = pc_.Video().GetCursorShape();

  display::DrawLogoBackground(pc_);
  display::DrawImage(pc_, display::images::GroupBox(), 1073);
  display::DrawImage(pc_, display::images::MaskBar(), 1922);

  EXPECT_EQ(pc_.WhereX(), 40);
  EXPECT_EQ(pc_.WhereY(), 12);
  EXPECT_EQ(pc_.Console().CurrentAttribute(), attribute);
  EXPECT_EQ(pc_.Console().SavedPosition(), (platform::CursorPosition{5, 7}));
  EXPECT_EQ(pc_.Video().GetCursorShape(), shape);
  // Text written next through the console shows at the cursor, over the image.
  pc_.Write("Q");
  EXPECT_EQ(pc_.Screen().Character(40, 12), 'Q');
  EXPECT_EQ(pc_.Screen().Attribute(40, 12), 0x0E);
}

TEST_F(DrawImageTest, LogoBackgroundCoversTheWholeScreen) {
  FillSentinels();
  display::DrawLogoBackground(pc_);
  const ScreenImage logo = display::images::LogoScreen();
  EXPECT_TRUE(std::equal(logo.Cells().begin(), logo.Cells().end(), pc_.Screen().Bytes().begin()));
}

TEST_F(DrawImageTest, ListFrameOverTheLogoTouchesOnlyItsAreaAndTheRedBlock) {
  display::DrawLogoBackground(pc_);
  const auto before = Snapshot();
  display::DrawListFrame(pc_);
  const ScreenImage frame = display::images::ListFrame();
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      const int cell = (y - 1) * 80 + (x - 1);
      const std::size_t at = 2 * static_cast<std::size_t>(cell);
      SCOPED_TRACE("column " + std::to_string(x) + ", row " + std::to_string(y));
      if (x <= 17 && y >= 3 && y <= 19) {
        EXPECT_TRUE(CellIsImageCell(cell, frame, static_cast<std::size_t>((y - 3) * 17 + (x - 1))));
      } else {
        // (18, 19) included: the red block written there looks as the logo has it.
        EXPECT_EQ(pc_.Screen().Bytes()[at], before[at]);
        EXPECT_EQ(pc_.Screen().Bytes()[at + 1], before[at + 1]);
      }
    }
  }
  EXPECT_EQ(pc_.Screen().Character(18, 19), 0xDB);
  EXPECT_EQ(pc_.Screen().Attribute(18, 19), 0x04);
  // The console keeps red on black, and its cursor stands behind the block.
  EXPECT_EQ(pc_.Console().CurrentAttribute(), 0x04);
  EXPECT_EQ(pc_.WhereX(), 19);
  EXPECT_EQ(pc_.WhereY(), 19);
}

TEST_F(DrawImageTest, ListFrameWritesItsRedBlockEvenOverOtherText) {
  FillSentinels();
  display::DrawListFrame(pc_);
  EXPECT_EQ(pc_.Screen().Character(18, 19), 0xDB);
  EXPECT_EQ(pc_.Screen().Attribute(18, 19), 0x04);
  EXPECT_TRUE(Untouched((19 - 1) * 80 + 18));
}

TEST_F(DrawImageTest, InfoPanelCornerIsWrittenAgainInBrightWhiteAndTheColourReset) {
  FillSentinels();
  pc_.Write("\x1b[0;32m");
  display::DrawInfoPanel(pc_);
  const ScreenImage panel = display::images::InfoPanel();
  EXPECT_EQ(pc_.Screen().Character(1, 22), 0xDA);
  EXPECT_EQ(pc_.Screen().Attribute(1, 22), 0x0F);
  for (int cell = 1681; cell < platform::kCells; ++cell) {
    EXPECT_TRUE(CellIsImageCell(cell, panel, static_cast<std::size_t>(cell - 1680))) << cell;
  }
  EXPECT_EQ(pc_.Console().CurrentAttribute(), 0x07);
  EXPECT_EQ(pc_.WhereX(), 2);
  EXPECT_EQ(pc_.WhereY(), 22);
}

TEST_F(DrawImageTest, TheBrowserBackgroundInItsOrder) {
  display::DrawLogoBackground(pc_);
  display::DrawListFrame(pc_);
  display::DrawInfoPanel(pc_);
  EXPECT_EQ(display_test::ScreenText(pc_, 4, 1, 17), " ∙ ZARNE ViEWeR │");
  EXPECT_EQ(display_test::ScreenText(pc_, 23, 1, 10), "│ Artist [");
  EXPECT_EQ(display_test::ScreenText(pc_, 1), std::string(80, ' '));
  // The logo still shows right of the frame.
  const ScreenImage logo = display::images::LogoScreen();
  for (int cell = 2 * 80 + 20; cell < 2 * 80 + 80; ++cell) {
    EXPECT_TRUE(CellIsImageCell(cell, logo, static_cast<std::size_t>(cell))) << cell;
  }
}

}  // namespace
