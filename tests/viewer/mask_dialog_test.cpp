// The group mask dialog: its first look over the browser, the list built anew after Esc
// and repeated openings in whole viewer sessions; the cursor over the ten marks and the
// switching of groups with the dialog run in-process, where the console's saved position
// (the dialog's record of its cursor) can be read.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_driver.hpp"
#include "tests/viewer/viewer_fixture.hpp"
#include "viewer/mask_dialog.hpp"
#include "viewer/viewer_state.hpp"

namespace {

using viewer_test::FixturePack;
using viewer_test::ParseDumps;
using viewer_test::Screen;

constexpr const char* kMark = "\u25A0";  // ■

int MarkColumn(int group) { return group <= 5 ? 46 : 57; }
int MarkRow(int group) { return 15 + (group - 1) % 5; }

// The looks of the ten marks as hexadecimal digits of their attributes, group 1 first:
// F listed (bright white), 3 unlisted under the cursor (cyan), 8 unlisted (dark grey).
std::string MarkLooks(const Screen& screen) {
  std::string looks;
  for (int group = 1; group <= 10; ++group) {
    const std::uint8_t attribute = screen.Attribute(MarkColumn(group), MarkRow(group));
    looks += attribute < 16 ? "0123456789ABCDEF"[attribute] : '?';
    EXPECT_EQ(screen.Text(MarkColumn(group), MarkRow(group), 1), kMark) << "group " << group;
  }
  return looks;
}

// The group whose mark `position` lies just right of; 0 if none.
int GroupRightOf(platform::CursorPosition position) {
  for (int group = 1; group <= 10; ++group) {
    if (position.x == MarkColumn(group) + 1 && position.y == MarkRow(group)) return group;
  }
  return 0;
}

std::string Repeat(std::string_view token, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) {
    out += token;
    out += ' ';
  }
  return out;
}

// A pack with one file of group 1.
void AddOneFile(const FixturePack& pack) { pack.AddFile("ONE.ZAR", "one\r\n"); }

// Rows 2 to 25, characters and attributes (row 1 is the moving news line).
void ExpectSameBelowNews(const Screen& a, const Screen& b) {
  for (int row = 2; row <= 25; ++row) {
    EXPECT_EQ(a.Row(row), b.Row(row)) << "row " << row;
    EXPECT_EQ(a.attributes[static_cast<std::size_t>(row - 1)],
              b.attributes[static_cast<std::size_t>(row - 1)])
        << "attributes of row " << row;
  }
}

struct DialogRun {
  Screen screen;  // as the dialog left it after Esc
  platform::CursorPosition saved;
  platform::CursorPosition cursor;
  std::array<std::uint8_t, viewer::kGroupCount> mask{};
};

// The dialog run in-process after `keys`, then Esc, with only group 1 listed at the
// start. The console's saved position is put elsewhere first, as the browser may leave it.
DialogRun RunDialog(std::string_view keys) {
  FixturePack pack;
  pack.AddFile("NEWS.TMP", "News of the pack.\r\n");
  DialogRun run;
  const auto result =
      headless::RunSession(std::string(keys) + " esc", pack.Dir().string(), [&](platform::Pc& pc) {
        viewer::ViewerState state;
        state.GroupMask[0] = 1;
        state.ScrollerLine = std::string_view(std::string(78, ' '));
        state.ScrollerFile.Assign(pc.Dos(), "NEWS.TMP");
        state.ScrollerFile.Reset();
        pc.GotoXY(70, 3);
        pc.Write(std::string_view("\x1B[s"));
        viewer::RunMaskDialog(pc, state);
        run.saved = pc.Console().SavedPosition();
        run.cursor = platform::CursorPosition{pc.WhereX(), pc.WhereY()};
        run.mask = state.GroupMask;
        state.ScrollerFile.Close();
      });
  EXPECT_EQ(result.exit_code, 0) << result.error;
  const auto screens = ParseDumps(result.dumps);
  EXPECT_EQ(screens.size(), 1u);
  if (!screens.empty()) run.screen = screens.back();
  return run;
}

TEST(MaskDialog, FirstLookOverTheBrowser) {
  FixturePack pack;
  AddOneFile(pack);
  const auto result = pack.Run("f2 snap wait:300 snap esc esc");
  EXPECT_EQ(result.exit_code, 0) << result.error;
  const auto screens = ParseDumps(result.dumps);
  ASSERT_EQ(screens.size(), 3u);
  const Screen& dialog = screens[0];

  // The box at columns 34 to 65, rows 14 to 20, with red blocks on its lower corners.
  EXPECT_EQ(dialog.Text(34, 16, 32),
            " \u2502    ACiD \u2502\u25A0     B\u00C6D \u2502\u25A0        ");
  EXPECT_EQ(dialog.Text(34, 20, 1), "\u2588");
  EXPECT_EQ(dialog.Attribute(34, 20), 0x04);
  EXPECT_EQ(dialog.Text(66, 20, 1), "\u2588");
  EXPECT_EQ(dialog.Attribute(66, 20), 0x04);
  // The key line: three blanks, then the bar from column 3, with a blank again at 3.
  EXPECT_EQ(dialog.Row(25),
            std::string(26, ' ') + "SPACE=Toggle Group  ESC=Exit" + std::string(26, ' '));
  // Only group 1 listed: its mark bright white under the cursor, the others dark grey.
  EXPECT_EQ(MarkLooks(dialog), "F888888888");

  // The news line moves on while the dialog waits; nothing else changes.
  EXPECT_NE(screens[1].Row(1), dialog.Row(1));
  ExpectSameBelowNews(dialog, screens[1]);
}

TEST(MaskDialog, TheSavedPositionIsTheDialogsCursor) {
  // Wherever the saved position stood, the dialog saves its own right of group 1's mark,
  // and each news step returns the cursor there.
  const DialogRun run = RunDialog("");
  EXPECT_EQ(GroupRightOf(run.saved), 1);
  EXPECT_EQ(run.cursor, run.saved);
  EXPECT_EQ(run.screen.cursor_x, run.saved.x);
  EXPECT_EQ(run.screen.cursor_y, run.saved.y);
  // Nothing was repainted at the place saved before the dialog.
  EXPECT_EQ(run.screen.Text(69, 3, 1), " ");
  EXPECT_EQ(MarkLooks(run.screen), "F888888888");
}

TEST(MaskDialog, CursorMovesOverTheMarksAndStopsAtTheEdges) {
  struct Case {
    std::string keys;
    int cursor_group;
    std::string looks;
  };
  const std::vector<Case> cases = {
      {"up", 1, "F888888888"},
      {"left", 1, "F888888888"},
      {"down", 2, "F388888888"},
      {"down up", 1, "F888888888"},
      {"down down down down", 5, "F888388888"},
      {"down down down down down", 5, "F888388888"},
      {"down down down down right", 10, "F888888883"},
      {"right", 6, "F888838888"},
      {"right up", 6, "F888838888"},
      {"right right", 6, "F888838888"},
      {"right left", 1, "F888888888"},
      {"right down down down down", 10, "F888888883"},
      {"right down down down down down", 10, "F888888883"},
      {"right down left", 2, "F388888888"},
      {"down right left", 2, "F388888888"},
      // An arrow at its edge stays in the key and does nothing; the next key counts.
      {"up down", 2, "F388888888"},
      // Ordinary keys whose codes are arrow scan codes, and other keys, do nothing.
      {"key:72 key:80 key:75 key:77", 1, "F888888888"},
      {"f1 tab enter ext:1", 1, "F888888888"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const DialogRun run = RunDialog(c.keys);
    EXPECT_EQ(MarkLooks(run.screen), c.looks);
    EXPECT_EQ(GroupRightOf(run.saved), c.cursor_group);
    EXPECT_EQ(run.cursor, run.saved);
    // The flags follow the looks: bright white marks are the listed groups.
    for (std::size_t g = 0; g < 10; ++g) {
      EXPECT_EQ(run.mask[g], c.looks[g] == 'F' ? 1 : 0) << "group " << g + 1;
    }
  }
}

TEST(MaskDialog, SpaceAndAltDSwitchTheGroupUnderTheCursor) {
  struct Case {
    std::string keys;
    int cursor_group;
    std::string looks;
  };
  const std::vector<Case> cases = {
      {"space", 1, "3888888888"},
      {"space down", 2, "8388888888"},  // moving off an unlisted mark greys it
      {"down space", 2, "FF88888888"},
      {"down space down", 3, "FF38888888"},   // moving off a listed mark leaves it white
      {"down space space", 2, "F388888888"},  // twice gives back flag and look
      {"alt-d", 1, "3888888888"},
      {"down alt-d", 2, "FF88888888"},
      {"right down down down down space left", 5, "F88838888F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const DialogRun run = RunDialog(c.keys);
    EXPECT_EQ(MarkLooks(run.screen), c.looks);
    EXPECT_EQ(GroupRightOf(run.saved), c.cursor_group);
    EXPECT_EQ(run.cursor, run.saved);
    // The flags follow the looks: bright white marks are the listed groups.
    for (std::size_t g = 0; g < 10; ++g) {
      EXPECT_EQ(run.mask[g], c.looks[g] == 'F' ? 1 : 0) << "group " << g + 1;
    }
  }
}

TEST(MaskDialog, EscBuildsTheListAnewForTheChosenGroupsInTableOrder) {
  FixturePack pack;
  // One file in each of five groups; ICE stays off.
  pack.AddFile("A1.ANS", "a");
  pack.AddFile("M1.MAX", "m");
  pack.AddFile("C1.ICE", "c");
  pack.AddFile("B1.ACD", "b");
  pack.AddFile("Z1.ZAR", "z");
  // Cursor to 6 (MAX) on, to 10 (ANSi) on, left to 5, up to 2 (ACiD) on.
  const auto result =
      pack.Run("f2 right space down down down down space left up up up space snap esc snap esc");
  EXPECT_EQ(result.exit_code, 0) << result.error;
  const auto screens = ParseDumps(result.dumps);
  ASSERT_EQ(screens.size(), 3u);
  EXPECT_EQ(MarkLooks(screens[0]), "FF888F888F");
  std::vector<std::string> window;
  for (int row = 6; row <= 18; ++row) window.push_back(screens[1].Text(4, row, 12));
  const std::string blank(12, ' ');
  const std::vector<std::string> expected = {
      "Z1      .ZAR", "B1      .ACD", "M1      .MAX", "A1      .ANS", blank, blank, blank,
      blank,          blank,          blank,          blank,          blank, blank};
  EXPECT_EQ(window, expected);
}

TEST(MaskDialog, AllGroupsOffLeavesAnEmptyList) {
  FixturePack pack;
  AddOneFile(pack);
  const auto result = pack.Run("f2 space esc snap esc");
  EXPECT_EQ(result.exit_code, 0) << result.error;
  const auto screens = ParseDumps(result.dumps);
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0].Text(4, 9, 8), "No Files");
  EXPECT_EQ(screens[0].Text(4, 10, 9), "Specified");
  EXPECT_EQ(screens[0].Text(4, 6, 12), std::string(12, ' '));
}

TEST(MaskDialog, ReopeningDrawsTheSameDialogAndBrowserEveryTime) {
  FixturePack pack;
  AddOneFile(pack);
  // The browser, the first dialog, the browser after it; then many openings, the last
  // one after a file display (which leaves the console's saved position on the bottom
  // row), and the browser after it.
  const std::string script =
      "snap f2 snap esc snap " + Repeat("f2 esc", 40) + "enter wait:300 enter f2 snap esc snap esc";
  const auto result = pack.Run(script);
  EXPECT_EQ(result.exit_code, 0) << result.error;
  const auto screens = ParseDumps(result.dumps);
  ASSERT_EQ(screens.size(), 6u);
  // Esc with nothing changed builds the list anew and draws the browser whole.
  ExpectSameBelowNews(screens[0], screens[2]);
  // The dialog writes its marks at the ten places only, wherever the saved position was.
  ExpectSameBelowNews(screens[1], screens[3]);
  EXPECT_EQ(MarkLooks(screens[3]), "F888888888");
  ExpectSameBelowNews(screens[2], screens[4]);
}

}  // namespace
