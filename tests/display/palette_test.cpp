// Palette effects and the cursor shape on the stand-in VGA.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "display/palette.hpp"
#include "tests/display/display_test_support.hpp"

namespace {

using display_test::NextRetraceEnd;
using platform::DacTable;

class PaletteTest : public ::testing::Test {
 protected:
  // Components 0..63 in a pattern, zeros included.
  static DacTable Ramp() {
    DacTable table{};
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i % 64);
    return table;
  }
  const DacTable& Dac() const { return pc_.Video().Dac(); }

  display_test::ClockHost host_;
  platform::Pc pc_{host_};
  display::PaletteControl palette_;
};

TEST_F(PaletteTest, OneStepLowersEveryNonZeroComponentAndLeavesZerosAtZero) {
  pc_.Video().WriteDac(Ramp());
  palette_.FadePalette(pc_, 0, 0);
  const DacTable ramp = Ramp();
  for (std::size_t i = 0; i < ramp.size(); ++i) {
    EXPECT_EQ(Dac()[i], ramp[i] == 0 ? 0 : ramp[i] - 1) << "component " << i;
  }
}

TEST_F(PaletteTest, StepsFadeWhateverIsLoadedAndNeverWrapBelowZero) {
  struct Case {
    std::uint8_t step_count;
    int expected_drop;  // n + 1 steps
  };
  for (const Case c : {Case{1, 2}, Case{9, 10}, Case{63, 64}, Case{255, 256}}) {
    SCOPED_TRACE(static_cast<int>(c.step_count));
    pc_.Video().WriteDac(Ramp());  // a palette that the saved copy doesn't hold
    palette_.FadePalette(pc_, 0, c.step_count);
    const DacTable ramp = Ramp();
    for (std::size_t i = 0; i < ramp.size(); ++i) {
      EXPECT_EQ(Dac()[i], std::max(0, ramp[i] - c.expected_drop)) << "component " << i;
    }
  }
}

TEST_F(PaletteTest, WhiteFlashThenSixtyFourStepsEndAllBlack) {
  palette_.WhitePalette(pc_);
  EXPECT_TRUE(std::all_of(Dac().begin(), Dac().end(), [](std::uint8_t c) { return c == 63; }));
  palette_.FadePalette(pc_, 0, 63);
  EXPECT_TRUE(std::all_of(Dac().begin(), Dac().end(), [](std::uint8_t c) { return c == 0; }));
}

TEST_F(PaletteTest, RestoreBringsBackExactlyTheSavedBytes) {
  pc_.Video().WriteDac(Ramp());
  palette_.SavePalette(pc_);
  palette_.WhitePalette(pc_);
  palette_.FadePalette(pc_, 0, 20);
  palette_.RestorePalette(pc_);
  EXPECT_EQ(Dac(), Ramp());
  // The saved copy is taken once: a later fade and restore bring back the same bytes.
  palette_.FadePalette(pc_, 0, 63);
  palette_.RestorePalette(pc_);
  EXPECT_EQ(Dac(), Ramp());
}

TEST_F(PaletteTest, EachDacAccessFollowsARetraceWait) {
  // The DAC as each wait begins: a write that came before its wait would show there.
  std::vector<DacTable> at_waits;
  host_.on_sleep = [&](std::uint64_t, std::uint64_t) { at_waits.push_back(Dac()); };
  palette_.SavePalette(pc_);
  palette_.WhitePalette(pc_);
  ASSERT_EQ(at_waits.size(), 2u);
  EXPECT_EQ(at_waits[1], platform::StandardPalette());
  palette_.FadePalette(pc_, 0, 0);  // read, lower, write: two waits, the DAC white at both
  ASSERT_EQ(at_waits.size(), 4u);
  EXPECT_EQ(at_waits[2][0], 63);
  EXPECT_EQ(at_waits[3][0], 63);
  palette_.RestorePalette(pc_);
  ASSERT_EQ(at_waits.size(), 5u);
  EXPECT_EQ(at_waits[4][0], 62);
  EXPECT_EQ(Dac(), platform::StandardPalette());
}

TEST_F(PaletteTest, AStepTakesTwoRetraceWaitsAndItsDelay) {
  struct Case {
    std::uint8_t delay_ms, step_count;
  };
  for (const Case c : {Case{0, 63}, Case{0, 0}, Case{5, 2}, Case{255, 1}}) {
    SCOPED_TRACE(std::to_string(c.delay_ms) + " ms, " + std::to_string(c.step_count));
    const std::uint64_t start = host_.NowMicros();
    std::uint64_t expected = start;
    for (int step = 0; step <= c.step_count; ++step) {
      expected = NextRetraceEnd(NextRetraceEnd(expected)) + 1000ull * c.delay_ms;
    }
    palette_.FadePalette(pc_, c.delay_ms, c.step_count);
    EXPECT_EQ(host_.NowMicros(), expected);
  }
}

TEST_F(PaletteTest, SixtyFourStepsTakeAboutOnePointEightSeconds) {
  palette_.FadePalette(pc_, 0, 63);
  // 128 retrace waits of a 70 Hz display from the clock's start: 128 / 70 s.
  EXPECT_NEAR(static_cast<double>(host_.NowMicros()), 128e6 / 70, 1.0);
}

TEST(CursorTest, HideAndShowKeepTheShape) {
  struct Case {
    platform::CursorShape before, hidden, shown;
  };
  const std::vector<Case> cases = {
      {{13, 14}, {0x2D, 14}, {13, 14}},      // the standard two-line cursor
      {{6, 7}, {0x26, 7}, {6, 7}},           // a CGA-style shape
      {{0x4D, 14}, {0x6D, 14}, {0x4D, 14}},  // other bits of the start line stay
      {{0x2D, 14}, {0x2D, 14}, {13, 14}},    // already hidden
      {{0, 31}, {0x20, 31}, {0, 31}},        // a block cursor
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.before.start_line));
    display_test::ClockHost host;
    platform::Pc pc(host);
    pc.Video().SetCursorShape(c.before);
    display::HideCursor(pc);
    EXPECT_EQ(pc.Video().GetCursorShape(), c.hidden);
    EXPECT_FALSE(pc.Video().GetCursorShape().Visible());
    display::ShowCursor(pc);
    EXPECT_EQ(pc.Video().GetCursorShape(), c.shown);
    // Showing a visible cursor changes nothing.
    display::ShowCursor(pc);
    EXPECT_EQ(pc.Video().GetCursorShape(), c.shown);
  }
}

}  // namespace
