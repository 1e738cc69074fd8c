// The closing animation: 1921 frames, the pause table, the last frame and the fade-out.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "display/images/images.hpp"
#include "display/title_outro.hpp"
#include "tests/display/display_test_support.hpp"

namespace {

using display_test::FindImageRow;

struct Wait {
  std::uint64_t length_micros = 0;
  int title_cell = -1;  // where the title stands as the wait begins
  bool palette_black = false;
};

class TitleOutroTest : public ::testing::Test {
 protected:
  void SetUp() override {
    palette_.SavePalette(pc_);
    host_.on_sleep = [this](std::uint64_t from, std::uint64_t to) {
      const auto& dac = pc_.Video().Dac();
      waits_.push_back(
          Wait{to - from, FindImageRow(pc_, title_),
               std::all_of(dac.begin(), dac.end(), [](std::uint8_t c) { return c == 0; })});
      if (to - from == 300'000 && !hold_screen_) hold_screen_ = pc_.Screen().Bytes();
    };
    start_micros_ = host_.NowMicros();
    waits_.clear();
  }

  // The waits of the animation itself, before the 300 ms hold.
  std::vector<Wait> FramePauses() const {
    std::vector<Wait> out;
    for (const Wait& w : waits_) {
      if (w.length_micros == 300'000) break;
      out.push_back(w);
    }
    return out;
  }

  display_test::ClockHost host_;
  platform::Pc pc_{host_};
  display::PaletteControl palette_;
  const display::ScreenImage title_ = display::images::TitleLine();
  std::vector<Wait> waits_;
  std::optional<std::array<std::uint8_t, platform::kScreenBytes>> hold_screen_;
  std::uint64_t start_micros_ = 0;
};

TEST(OutroPauseTable, BandsByPositionTriedInOrder) {
  struct Case {
    int outro_position;
    std::uint32_t pause_ms;
  };
  for (const Case c : {Case{3, 0}, Case{999, 0}, Case{1000, 1}, Case{1001, 1}, Case{3000, 1},
                       Case{3001, 2}, Case{3150, 2}, Case{3151, 4}, Case{3300, 4}, Case{3301, 6},
                       Case{3450, 6}, Case{3451, 8}, Case{3600, 8}, Case{3601, 10}, Case{3839, 10},
                       Case{3840, 0}, Case{3841, 0}, Case{3843, 0}}) {
    EXPECT_EQ(display::OutroPauseMs(c.outro_position), c.pause_ms) << c.outro_position;
  }
}

TEST_F(TitleOutroTest, PausesFollowTheFrameByItsStartCell) {
  display::PlayTitleOutro(pc_, palette_);
  std::map<int, std::uint64_t> pause_after;  // start cell of the frame -> pause in us
  for (const Wait& w : FramePauses()) {
    ASSERT_GE(w.title_cell, 0);
    EXPECT_EQ(pause_after.count(w.title_cell), 0u) << "two pauses after frame " << w.title_cell;
    pause_after[w.title_cell] = w.length_micros;
  }
  struct Case {
    int start_cell;
    std::uint64_t pause_ms;
  };
  for (const Case c :
       {Case{0, 0}, Case{498, 0}, Case{499, 1}, Case{1498, 1}, Case{1499, 2}, Case{1573, 2},
        Case{1574, 4}, Case{1648, 4}, Case{1649, 6}, Case{1723, 6}, Case{1724, 8}, Case{1798, 8},
        Case{1799, 10}, Case{1918, 10}, Case{1919, 0}, Case{1920, 0}}) {
    const auto found = pause_after.find(c.start_cell);
    const std::uint64_t got = found == pause_after.end() ? 0 : found->second;
    EXPECT_EQ(got, c.pause_ms * 1000) << "after the frame at start cell " << c.start_cell;
  }
  // Every frame from 499 to 1918 pauses, one cell on from the one before.
  EXPECT_EQ(pause_after.size(), 1918u - 499u + 1u);
  EXPECT_EQ(pause_after.begin()->first, 499);
  EXPECT_EQ(pause_after.rbegin()->first, 1918);
}

TEST_F(TitleOutroTest, PausesAddUpToThirtySevenHundredMilliseconds) {
  display::PlayTitleOutro(pc_, palette_);
  std::uint64_t sum = 0;
  std::map<std::uint64_t, int> count_by_length;
  for (const Wait& w : FramePauses()) {
    sum += w.length_micros;
    ++count_by_length[w.length_micros / 1000];
  }
  EXPECT_EQ(sum, 3'700'000u);
  EXPECT_EQ(count_by_length, (std::map<std::uint64_t, int>{
                                 {1, 1000}, {2, 75}, {4, 75}, {6, 75}, {8, 75}, {10, 120}}));
}

TEST_F(TitleOutroTest, LastFrameShowsTheTitleOnRowTwentyFiveOverABlankTrack) {
  display::PlayTitleOutro(pc_, palette_);
  ASSERT_TRUE(hold_screen_.has_value());
  const auto& screen = *hold_screen_;
  const auto cells = title_.Cells();
  for (int cell = 0; cell < platform::kCells; ++cell) {
    const std::uint8_t character = screen[2 * static_cast<std::size_t>(cell)];
    const std::uint8_t attribute = screen[2 * static_cast<std::size_t>(cell) + 1];
    SCOPED_TRACE("cell " + std::to_string(cell));
    if (cell >= 1920 && cell < 1977) {
      // Columns 1 to 57 of row 25.
      EXPECT_EQ(character, cells[2 * static_cast<std::size_t>(cell - 1920)]);
      EXPECT_EQ(attribute, cells[2 * static_cast<std::size_t>(cell - 1920) + 1]);
    } else {
      // The track holds the title's first cell; columns 58 to 80 of row 25 were never
      // reached and keep the cleared screen.
      EXPECT_EQ(character, ' ');
      EXPECT_EQ(attribute, cell < 1920 ? cells[1] : pc_.ClearAttribute());
    }
  }
}

TEST_F(TitleOutroTest, FadesOutAndEndsOnAClearedScreenInTheStartColours) {
  pc_.Keys().Type(platform::OrdinaryKey('k'));
  display::PlayTitleOutro(pc_, palette_);
  // After the hold: 64 fade steps of two retrace waits, then the restore's wait, made on a
  // black palette and a cleared screen.
  const auto hold = std::find_if(waits_.begin(), waits_.end(),
                                 [](const Wait& w) { return w.length_micros == 300'000; });
  ASSERT_NE(hold, waits_.end());
  EXPECT_EQ(waits_.end() - hold - 1, 129);
  EXPECT_TRUE(waits_.back().palette_black);
  EXPECT_EQ(waits_.back().title_cell, -1);
  for (int y = 1; y <= 25; ++y) EXPECT_EQ(display_test::ScreenText(pc_, y), std::string(80, ' '));
  EXPECT_EQ(pc_.Screen().Attribute(57, 25), pc_.ClearAttribute());
  EXPECT_EQ(pc_.WhereX(), 1);
  EXPECT_EQ(pc_.WhereY(), 1);
  EXPECT_EQ(pc_.Video().Dac(), platform::StandardPalette());
  // The animation takes its pauses, the hold and about 1.8 s of fade.
  const double seconds = static_cast<double>(host_.NowMicros() - start_micros_) / 1e6;
  EXPECT_NEAR(seconds, 3.7 + 0.3 + 1.84, 0.03);
  // Keys typed meanwhile stay unread.
  EXPECT_EQ(pc_.Keys().Count(), 1);
}

}  // namespace
