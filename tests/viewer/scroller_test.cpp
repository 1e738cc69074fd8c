// The news line, step by step: ScrollerStep run in-process on a news file of the pack,
// on the headless host's machine and virtual clock.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.hpp"
#include "tests/viewer/viewer_fixture.hpp"
#include "viewer/scroller.hpp"
#include "viewer/viewer_state.hpp"

namespace {

using viewer_test::FixturePack;
using viewer_test::ParseDumps;
using viewer_test::Screen;

constexpr std::string_view kNewsName = "NEWS.TMP";
constexpr std::uint64_t kStepWaitMicros = 35'000;  // 3500 polls of 10 us
constexpr std::uint8_t kNewsAttribute = 0x03;      // cyan on black
constexpr std::uint8_t kPowerOnAttribute = 0x07;
// Where the test saves the console's position before the steps.
constexpr int kSavedX = 47;
constexpr int kSavedY = 15;
// A token far in the future keeps the script from ending while the steps wait.
constexpr std::string_view kQuietScript = "wait:600000 snap";

// A line of `length` characters that ends in `tail`, spaces before it.
std::string Line(std::string_view tail, std::size_t length = 78) {
  return std::string(length - tail.size(), ' ') + std::string(tail);
}

int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

struct StepsRun {
  int exit_code = -1;
  std::vector<std::string> lines;          // ScrollerLine after each step
  std::vector<std::uint64_t> step_micros;  // the virtual time each step took
  Screen screen;                           // the machine after the last step
  bool key_still_waiting = false;
  int descriptors_before = 0;
  int descriptors_after = 0;
};

// Runs `steps` steps on a news file holding `news`, the line starting as 78 spaces, with
// the console's position saved at (47, 15) and the cursor then put elsewhere. With
// `key_waiting` a key is in the keyboard buffer before the first step.
StepsRun RunSteps(std::string_view news, int steps, bool key_waiting = false) {
  FixturePack pack;
  pack.AddFile(kNewsName, news);
  StepsRun run;
  const auto result = headless::RunTimedSession(
      kQuietScript, pack.Dir().string(), [&](platform::Pc& pc, platform::Clock& clock) {
        viewer::ViewerState state;
        state.ScrollerLine = std::string_view(Line(""));
        state.ScrollerFile.Assign(pc.Dos(), kNewsName);
        state.ScrollerFile.Reset();
        pc.GotoXY(kSavedX, kSavedY);
        pc.Write(std::string_view("\x1B[s"));
        pc.GotoXY(5, 5);
        if (key_waiting) pc.Keys().Type(platform::OrdinaryKey('K'));
        run.descriptors_before = OpenDescriptors();
        for (int i = 0; i < steps; ++i) {
          const std::uint64_t start = clock.NowMicros();
          viewer::ScrollerStep(pc, state);
          run.step_micros.push_back(clock.NowMicros() - start);
          run.lines.push_back(state.ScrollerLine.Str());
        }
        run.descriptors_after = OpenDescriptors();
        if (key_waiting) run.key_still_waiting = pc.KeyPressed() && pc.ReadKey() == 'K';
        state.ScrollerFile.Close();
      });
  run.exit_code = result.exit_code;
  const auto screens = ParseDumps(result.dumps);
  if (!screens.empty()) run.screen = screens.back();
  return run;
}

TEST(ScrollerStep, TakesTheNewsTextByteByByte) {
  struct Case {
    std::string name;
    std::string news;
    std::vector<std::string> lines;  // after each step
    std::vector<bool> waits;         // whether each step wrote and waited
  };
  const std::vector<Case> cases = {
      {"empty: every step pads and reopens, without a wait",
       "",
       {Line("", 80), Line("", 80), Line("", 80)},
       {false, false, false}},
      {"a line end adds nothing and costs nothing; the end pads and starts again",
       "AB\r\nDE",
       {Line("A"), Line("AB"), Line("AB"), Line("ABD"), Line("ABDE  ", 80), Line("ABDE  A", 80)},
       {true, true, false, true, true, true}},
      {"a last line without a line end pads after its last byte",
       "AB",
       {Line("A"), Line("AB  ", 80), Line("AB  A", 80)},
       {true, true, true}},
      {"a Ctrl-Z inside ends the text there",
       "AB\x1A"
       "CD\r\n",
       {Line("A"), Line("AB  ", 80), Line("AB  A", 80), Line("AB  AB", 80)},
       {true, true, true, true}},
      {"the pause byte grows the line by a space, never past 80",
       "\xF7\xF7\xF7"
       "A",
       {Line("", 79), Line("", 80), Line("", 80), Line("A", 80)},
       {true, true, true, true}},
      {"a lone LF changes nothing but still writes and waits",
       "A\nB",
       {Line("A"), Line("A"), Line("AB  ", 80)},
       {true, true, true}},
      {"a CR without an LF is skipped alone",
       "A\rB",
       {Line("A"), Line("A"), Line("AB  ", 80)},
       {true, false, true}},
      {"a final CR LF is one more skip that pads",
       "A\r\n",
       {Line("A"), Line("A  ", 80), Line("A  A", 80)},
       {true, false, true}},
      {"escape and control bytes go into the line unchanged",
       "\x1B\x07",
       {Line("\x1B"), Line("\x1B\x07  ", 80)},
       {true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StepsRun run = RunSteps(c.news, static_cast<int>(c.lines.size()));
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_EQ(run.lines.size(), c.lines.size());
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(run.lines[i], c.lines[i]) << "after step " << i + 1;
      EXPECT_EQ(run.step_micros[i], c.waits[i] ? kStepWaitMicros : 0) << "step " << i + 1;
    }
    // Every step, written or not, ends at the caller's saved position.
    EXPECT_EQ(run.screen.cursor_x, kSavedX);
    EXPECT_EQ(run.screen.cursor_y, kSavedY);
  }
}

TEST(ScrollerStep, WritesTheLineInCyanFromColumnOneOfRowOne) {
  // A B CR LF D E: the fifth step writes the 78-character line, then pads it.
  const StepsRun run = RunSteps("AB\r\nDE", 5);
  EXPECT_EQ(run.screen.Row(1), Line("ABDE") + "  ");
  for (int x = 1; x <= 78; ++x) EXPECT_EQ(run.screen.Attribute(x, 1), kNewsAttribute) << x;
  // While the line is 78 characters long, columns 79 and 80 keep what was there.
  EXPECT_EQ(run.screen.Attribute(79, 1), kPowerOnAttribute);
  EXPECT_EQ(run.screen.Attribute(80, 1), kPowerOnAttribute);
  // Nothing is written beyond row 1 but the cursor's return.
  EXPECT_EQ(run.screen.Row(2), std::string(80, ' '));
  EXPECT_EQ(run.screen.Attribute(1, 2), kPowerOnAttribute);
}

TEST(ScrollerStep, PauseBytesWriteAllEightyColumnsAndHoldTheText) {
  const StepsRun held = RunSteps("AB\xF7\xF7\xF7", 5);
  EXPECT_EQ(held.lines[1], Line("AB"));
  EXPECT_EQ(held.screen.Row(1), Line("AB  ", 80));
  for (int x = 1; x <= 80; ++x) EXPECT_EQ(held.screen.Attribute(x, 1), kNewsAttribute) << x;
}

TEST(ScrollerStep, AnEmptyNewsFileWritesNothingButTheReturn) {
  const StepsRun run = RunSteps("", 3);
  for (int x = 1; x <= 80; ++x) EXPECT_EQ(run.screen.Attribute(x, 1), kPowerOnAttribute) << x;
  EXPECT_EQ(run.screen.cursor_x, kSavedX);
  EXPECT_EQ(run.screen.cursor_y, kSavedY);
}

TEST(ScrollerStep, AWaitingKeyEndsTheWaitAtOnceAndStaysWaiting) {
  const StepsRun run = RunSteps("ABC\r\n", 3, /*key_waiting=*/true);
  ASSERT_EQ(run.lines.size(), 3u);
  EXPECT_EQ(run.lines[2], Line("ABC"));
  for (std::size_t i = 0; i < 3; ++i) EXPECT_LE(run.step_micros[i], 10u) << "step " << i + 1;
  EXPECT_TRUE(run.key_still_waiting);
  EXPECT_EQ(run.screen.Text(76, 1, 3), "ABC");
}

TEST(ScrollerStep, ReopeningAtTheEndKeepsOneHandle) {
  // A one-byte text reopens at every step. The end's spaces only fill the line to 80
  // characters, so once it is full the text follows itself without a gap.
  const StepsRun run = RunSteps("A", 300);
  ASSERT_EQ(run.lines.size(), 300u);
  EXPECT_EQ(run.lines[2], Line("A  AA", 80));
  EXPECT_EQ(run.lines.back(), std::string(80, 'A'));
  EXPECT_EQ(run.descriptors_after, run.descriptors_before);
}

}  // namespace
