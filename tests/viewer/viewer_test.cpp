// Whole viewer sessions through the headless host on fixture packs: the first screen,
// moving and scrolling the highlight, the speed word, the file display, and the end.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/viewer/viewer_fixture.hpp"

namespace {

using viewer_test::FixturePack;
using viewer_test::KeysInDirectoryOrder;
using viewer_test::ParseDumps;
using viewer_test::Screen;

constexpr std::uint8_t kListAttribute = 0x05;       // magenta
constexpr std::uint8_t kHighlightAttribute = 0x0D;  // bright magenta
constexpr std::uint8_t kBarAttribute = 0x09;        // bright blue

// The 13 cells of 12 characters of the list window.
std::vector<std::string> Window(const Screen& screen) {
  std::vector<std::string> keys;
  for (int row = 6; row <= 18; ++row) keys.push_back(screen.Text(4, row, 12));
  return keys;
}

// The screen row of the highlight bar: both end marks and the bright name; 0 when no row
// or more than one shows it.
int HighlightRow(const Screen& screen) {
  int found = 0;
  for (int row = 6; row <= 18; ++row) {
    if (screen.Text(3, row, 1) == "\u2500" && screen.Text(16, row, 1) == "\u2500" &&
        screen.Attribute(3, row) == kBarAttribute && screen.Attribute(16, row) == kBarAttribute &&
        screen.Attribute(4, row) == kHighlightAttribute) {
      if (found != 0) return 0;
      found = row;
    }
  }
  return found;
}

// Rows 2 to 25 (all but the news line), characters and attributes.
void ExpectSameBrowser(const Screen& a, const Screen& b) {
  for (int row = 2; row <= 25; ++row) {
    EXPECT_EQ(a.Row(row), b.Row(row)) << "row " << row;
    EXPECT_EQ(a.attributes[static_cast<std::size_t>(row - 1)],
              b.attributes[static_cast<std::size_t>(row - 1)])
        << "attributes of row " << row;
  }
}

std::string Repeat(std::string_view token, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) {
    out += token;
    out += ' ';
  }
  return out;
}

// A pack with `count` art files of group 1; returns their keys in list order.
std::vector<std::string> AddArtFiles(const FixturePack& pack, int count) {
  for (int i = 1; i <= count; ++i) {
    pack.AddFile("ART" + std::to_string(100 + i) + ".ZAR", "art " + std::to_string(i) + "\r\n");
  }
  return KeysInDirectoryOrder(pack, ".ZAR");
}

std::vector<std::string> Padded(std::vector<std::string> keys, std::size_t from, std::size_t n) {
  std::vector<std::string> window;
  for (std::size_t i = from; i < from + n; ++i) {
    window.push_back(i < keys.size() ? keys[i] : std::string(12, ' '));
  }
  return window;
}

TEST(ViewerSession, FirstScreenListsGroupOneWithTheHighlightOnEntryOneAtFast) {
  FixturePack pack;
  pack.AddFile("A.ZAR", "a");
  pack.AddFile("ABCDEFGH.ZAR", "b");
  pack.AddFile("OTHER.ANS", "c");
  pack.AddFile("OTHER.ACD", "d");
  const auto result = pack.Run("snap esc");
  EXPECT_EQ(result.exit_code, 0) << result.error;
  const auto screens = ParseDumps(result.dumps);
  ASSERT_EQ(screens.size(), 2u);
  const Screen& first = screens[0];
  EXPECT_EQ(first.palette, "saved");
  EXPECT_FALSE(first.cursor_visible);
  // Only group 1, keys padded: the name to 8, then the dot and extension.
  std::vector<std::string> keys = KeysInDirectoryOrder(pack, ".ZAR");
  std::vector<std::string> expected_keys = {"A       .ZAR", "ABCDEFGH.ZAR"};
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, expected_keys);
  const auto window = Window(first);
  EXPECT_TRUE((window[0] == expected_keys[0] && window[1] == expected_keys[1]) ||
              (window[0] == expected_keys[1] && window[1] == expected_keys[0]))
      << window[0] << "|" << window[1];
  EXPECT_EQ(HighlightRow(first), 6);
  EXPECT_EQ(first.Attribute(4, 7), kListAttribute);
  EXPECT_EQ(first.Text(8, 25, 6), " FAST ");
  for (int x = 9; x <= 12; ++x) EXPECT_EQ(first.Attribute(x, 25), 0x04) << x;
  // The end: cursor shown again.
  EXPECT_TRUE(screens[1].cursor_visible);
}

TEST(ViewerSession, EmptyListShowsNoFilesAndIgnoresMoves) {
  FixturePack pack;
  pack.AddFile("ONLY.ANS", "not listed at start");
  const auto result = pack.Run("snap down up snap enter snap esc");
  EXPECT_EQ(result.exit_code, 0) << result.error;
  const auto screens = ParseDumps(result.dumps);
  ASSERT_EQ(screens.size(), 4u);
  const Screen& first = screens[0];
  EXPECT_EQ(first.Text(4, 9, 8), "No Files");
  EXPECT_EQ(first.Text(4, 10, 9), "Specified");
  for (int x = 4; x < 12; ++x) EXPECT_EQ(first.Attribute(x, 9), 0x0C) << x;
  for (int x = 4; x < 13; ++x) EXPECT_EQ(first.Attribute(x, 10), 0x0C) << x;
  // Up and Down do nothing; Enter on the empty entry opens nothing and the screen stays.
  ExpectSameBrowser(first, screens[1]);
  ExpectSameBrowser(first, screens[2]);
  EXPECT_EQ(screens[2].palette, "saved");
}

TEST(ViewerSession, OneFileDownDoesNothing) {
  FixturePack pack;
  AddArtFiles(pack, 1);
  const auto screens = ParseDumps(pack.Run("snap down snap esc").dumps);
  ASSERT_EQ(screens.size(), 3u);
  EXPECT_EQ(HighlightRow(screens[1]), 6);
  ExpectSameBrowser(screens[0], screens[1]);
}

TEST(ViewerSession, ThirteenFilesWalkToTheLastRowAndStop) {
  FixturePack pack;
  const auto keys = AddArtFiles(pack, 13);
  const auto screens =
      ParseDumps(pack.Run("down snap " + Repeat("down", 11) + "snap down snap esc").dumps);
  ASSERT_EQ(screens.size(), 4u);
  EXPECT_EQ(HighlightRow(screens[0]), 7);
  EXPECT_EQ(screens[0].Attribute(4, 6), kListAttribute);  // the name lost its highlight
  EXPECT_EQ(screens[0].Text(3, 6, 1), " ");               // and the bar its marks
  EXPECT_EQ(screens[0].Text(16, 6, 1), " ");
  EXPECT_EQ(HighlightRow(screens[1]), 18);
  EXPECT_EQ(Window(screens[1]), keys);
  ExpectSameBrowser(screens[1], screens[2]);
}

TEST(ViewerSession, FourteenFilesScrollDownWalkBackAndScrollUp) {
  FixturePack pack;
  const auto keys = AddArtFiles(pack, 14);
  ASSERT_EQ(keys.size(), 14u);
  const std::string script =
      Repeat("down", 12) + "snap down snap " + Repeat("up", 12) + "snap up snap up snap esc";
  const auto result = pack.Run(script);
  EXPECT_EQ(result.exit_code, 0) << result.error;
  const auto screens = ParseDumps(result.dumps);
  ASSERT_EQ(screens.size(), 6u);
  // Row 18 on file 13; then one scroll: files 2..14, the highlight on file 14.
  EXPECT_EQ(Window(screens[0]), Padded(keys, 0, 13));
  EXPECT_EQ(HighlightRow(screens[0]), 18);
  EXPECT_EQ(Window(screens[1]), Padded(keys, 1, 13));
  EXPECT_EQ(HighlightRow(screens[1]), 18);
  // Back up to row 6 on file 2, the window unchanged.
  EXPECT_EQ(Window(screens[2]), Padded(keys, 1, 13));
  EXPECT_EQ(HighlightRow(screens[2]), 6);
  // One more Up scrolls back to files 1..13, the highlight on row 6; then Up stops.
  EXPECT_EQ(Window(screens[3]), Padded(keys, 0, 13));
  EXPECT_EQ(HighlightRow(screens[3]), 6);
  for (int row = 7; row <= 18; ++row) EXPECT_EQ(screens[3].Attribute(4, row), kListAttribute);
  ExpectSameBrowser(screens[3], screens[4]);
}

TEST(ViewerSession, F1CyclesTheSpeedWordWithinItsSixColumns) {
  FixturePack pack;
  AddArtFiles(pack, 1);
  const auto screens = ParseDumps(pack.Run("snap f1 snap f1 snap f1 snap esc").dumps);
  ASSERT_EQ(screens.size(), 5u);
  const std::vector<std::string> words = {" FAST ", "MEDiUM", " SLOW ", " FAST "};
  for (std::size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(screens[i].Text(8, 25, 6), words[i]) << i;
    EXPECT_EQ(screens[i].Text(1, 25, 7), screens[0].Text(1, 25, 7)) << i;
    EXPECT_EQ(screens[i].Text(14, 25, 67), screens[0].Text(14, 25, 67)) << i;
    for (int x = 1; x <= 80; ++x) {
      if (x >= 8 && x <= 13) continue;
      EXPECT_EQ(screens[i].Attribute(x, 25), screens[0].Attribute(x, 25)) << i << " " << x;
    }
  }
  EXPECT_EQ(screens[1].Attribute(8, 25), 0x04);
  EXPECT_EQ(screens[1].Attribute(11, 25), 0x0C);  // the bright i
  EXPECT_EQ(screens[1].Attribute(12, 25), 0x04);
  for (int x = 9; x <= 12; ++x) EXPECT_EQ(screens[3].Attribute(x, 25), 0x04) << x;
  for (int row = 2; row <= 24; ++row) EXPECT_EQ(screens[3].Row(row), screens[0].Row(row));
}

TEST(ViewerSession, DisplayShowsBytesUpToTheFirstCtrlZThenThePromptThenTheBrowser) {
  FixturePack pack;
  pack.AddFile("HI.ZAR", "\x1B[1;33mHello\r\nWorld\x1A hidden\r\nmore");
  const auto result = pack.Run("snap enter snap enter snap esc");
  EXPECT_EQ(result.exit_code, 0) << result.error;
  const auto screens = ParseDumps(result.dumps);
  ASSERT_EQ(screens.size(), 4u);
  const Screen& shown = screens[1];
  EXPECT_EQ(shown.Text(1, 1, 6), "Hello ");
  EXPECT_EQ(shown.Attribute(1, 1), 0x0E);
  EXPECT_EQ(shown.Text(1, 2, 12), "World       ");
  for (int row = 3; row <= 24; ++row) EXPECT_EQ(shown.Row(row), std::string(80, ' ')) << row;
  EXPECT_EQ(
      shown.Text(1, 25, 80),
      std::string(18, ' ') + "[P] - Pause   [SPACE] [ESC] [ENTER] - Abort" + std::string(19, ' '));
  // Brackets and dashes bright blue, the key letters cyan with bright middles.
  EXPECT_EQ(shown.Attribute(19, 25), 0x09);
  EXPECT_EQ(shown.Attribute(20, 25), 0x0B);  // P: ESC[36m on bold
  EXPECT_EQ(shown.Attribute(34, 25), 0x03);  // S
  EXPECT_EQ(shown.Attribute(35, 25), 0x0B);  // PAC
  EXPECT_EQ(shown.Attribute(38, 25), 0x03);  // E
  EXPECT_EQ(shown.Attribute(48, 25), 0x03);  // E of ENTER
  EXPECT_EQ(shown.Attribute(51, 25), 0x0B);
  EXPECT_EQ(shown.Attribute(52, 25), 0x03);  // R, written after the restore
  EXPECT_EQ(shown.Attribute(53, 25), 0x09);
  // Back in the browser: the whole screen as before the display.
  ExpectSameBrowser(screens[0], screens[2]);
  EXPECT_EQ(screens[2].palette, "saved");
  EXPECT_EQ(HighlightRow(screens[2]), 6);
}

TEST(ViewerSession, DisplayWritesALeadingCtrlZOrTheEmptyFilesCtrlZ) {
  // The first character is read and written before any test. A leading 26 is taken from
  // the file, so the display goes on behind it to the next 26; an empty file gives the 26
  // that a read behind the end returns. Each character is a write of its own, and DOS's
  // output ends only the write of the 26: the rest of the line shows.
  struct Case {
    std::string content;
    std::string row1;
    std::string row2;
  };
  const auto padded = [](std::string text) { return text + std::string(80 - text.size(), ' '); };
  const std::vector<Case> cases = {
      {std::string("\x1A"
                   "XY\r\nZZ"),
       padded("XY"), padded("ZZ")},
      {std::string("\x1A"
                   "\x1B[5CXY"),
       padded("     XY"), padded("")},
      {std::string("\x1A"
                   "ABC\r\nDEF\x1A"
                   "GHI"),
       padded("ABC"), padded("DEF")},
      {std::string(), padded(""), padded("")},
  };
  for (const Case& c : cases) {
    FixturePack pack;
    pack.AddFile("Z.ZAR", c.content);
    const auto screens = ParseDumps(pack.Run("enter snap enter esc").dumps);
    ASSERT_GE(screens.size(), 1u);
    EXPECT_EQ(screens[0].Row(1), c.row1) << c.content;
    EXPECT_EQ(screens[0].Row(2), c.row2) << c.content;
    EXPECT_EQ(screens[0].Text(19, 25, 3), "[P]") << c.content;
  }
}

TEST(ViewerSession, AModeSetInAnArtFileShowsTheCursorThereAndBackInTheBrowser) {
  // The program hides the cursor at start; a set of video mode 3 or 2 goes through the
  // video BIOS, which puts back the mode's cursor shape, and nothing hides it again.
  for (const std::string mode_set : {"\x1B[=3h", "\x1B[?3h", "\x1B[=2h", "\x1B[=1h"}) {
    FixturePack pack;
    pack.AddFile("MODE.ZAR", "AB" + mode_set + "CD\r\n");
    const auto screens = ParseDumps(pack.Run("snap enter snap enter snap esc").dumps);
    ASSERT_GE(screens.size(), 3u) << mode_set;
    const bool shown = mode_set != "\x1B[=1h";
    EXPECT_FALSE(screens[0].cursor_visible) << mode_set;
    EXPECT_EQ(screens[1].cursor_visible, shown) << mode_set;
    EXPECT_EQ(screens[1].Text(1, 1, 3), shown ? "CD " : "ABC") << mode_set;
    EXPECT_EQ(screens[2].cursor_visible, shown) << mode_set;
  }
}

// `lines` lines, each ending in CR LF.
std::string NumberedLines(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += "L" + std::to_string(100 + i) + "\r\n";
  return text;
}

// The rows of the screen that show a line of NumberedLines.
int NumberedRowsShown(const Screen& screen) {
  int rows = 0;
  for (int row = 1; row <= 24; ++row) rows += screen.Text(1, row, 2) == "L1" ? 1 : 0;
  return rows;
}

TEST(ViewerSession, LinePausesFollowTheSpeed) {
  // Enter is taken 100 ms after the first snap, and one scroller step of 35 ms runs before
  // the display starts; the second snap is due 200 ms after Enter and is taken at the first
  // key check from then on: after 3 lines of 55 ms, 9 of 20 ms, or at the end prompt.
  struct Case {
    std::string speed_keys;
    int rows_shown;
  };
  const std::vector<Case> cases = {{"f1 f1 f1", 20}, {"f1", 9}, {"f1 f1", 3}};
  for (const Case& c : cases) {
    FixturePack pack;
    pack.AddFile("TWENTY.ZAR", NumberedLines(20));
    const auto result = pack.Run(c.speed_keys + " snap enter wait:100 snap enter esc");
    EXPECT_EQ(result.exit_code, 0) << c.speed_keys << result.error;
    const auto screens = ParseDumps(result.dumps);
    ASSERT_EQ(screens.size(), 3u) << c.speed_keys;
    const std::uint64_t elapsed_ms = screens[1].t_ms - screens[0].t_ms;
    EXPECT_GE(elapsed_ms, 300u) << c.speed_keys;
    EXPECT_LT(elapsed_ms, 300u + 20u) << c.speed_keys;
    EXPECT_EQ(NumberedRowsShown(screens[1]), c.rows_shown) << c.speed_keys;
    EXPECT_EQ(screens[1].Text(19, 25, 3) == "[P]", c.rows_shown == 20) << c.speed_keys;
  }
}

TEST(ViewerSession, PauseKeysHoldTheDisplayUntilSpace) {
  // "P", "p", and the Down arrow, whose scan code 80 reads as "P".
  for (const std::string_view key : {"key:80", "key:112", "down"}) {
    FixturePack pack;
    pack.AddFile("LONG.ZAR", NumberedLines(40));  // 41 passes of 55 ms at SLOW
    const auto result = pack.Run("f1 f1 enter " + std::string(key) +
                                 " snap enter esc wait:500 snap space wait:3000 snap enter esc");
    EXPECT_EQ(result.exit_code, 0) << key << result.error;
    const auto screens = ParseDumps(result.dumps);
    ASSERT_EQ(screens.size(), 4u) << key;
    // Paused part way: Enter and Esc are dropped while paused, nothing more is drawn.
    EXPECT_EQ(screens[0].Text(1, 1, 4), "L100") << key;
    EXPECT_EQ(screens[0].Text(1, 24, 4), "    ") << key;
    ExpectSameBrowser(screens[0], screens[1]);
    EXPECT_EQ(screens[0].Row(1), screens[1].Row(1)) << key;
    // Space goes on to the end and its prompt.
    EXPECT_EQ(screens[2].Text(19, 25, 3), "[P]") << key;
  }
}

TEST(ViewerSession, AbortKeysEndTheDisplayAtOnce) {
  for (const std::string_view key : {"enter", "esc", "space", "alt-d"}) {
    FixturePack pack;
    pack.AddFile("LONG.ZAR", NumberedLines(40));
    const auto result = pack.Run("snap f1 f1 enter " + std::string(key) + " snap esc");
    EXPECT_EQ(result.exit_code, 0) << key << result.error;
    const auto screens = ParseDumps(result.dumps);
    ASSERT_EQ(screens.size(), 3u) << key;
    // Straight back to the browser, no end prompt waiting; 41 passes would take 2255 ms.
    EXPECT_EQ(HighlightRow(screens[1]), 6) << key;
    EXPECT_EQ(screens[1].Text(8, 25, 6), " SLOW ") << key;
    EXPECT_LT(screens[1].t_ms - screens[0].t_ms, 1500u) << key;
  }
}

TEST(ViewerSession, EndPromptWaitsForEnterEscOrSpaceOnly) {
  FixturePack pack;
  pack.AddFile("S.ZAR", "short");
  const auto screens =
      ParseDumps(pack.Run("enter snap key:112 down key:65 snap space snap esc").dumps);
  ASSERT_EQ(screens.size(), 4u);
  EXPECT_EQ(screens[0].Text(1, 1, 5), "short");
  EXPECT_EQ(screens[1].Row(25), screens[0].Row(25));  // "P", Down and "A" change nothing
  EXPECT_EQ(screens[1].Row(1), screens[0].Row(1));
  EXPECT_EQ(HighlightRow(screens[2]), 6);
}

TEST(ViewerSession, MaskDialogRebuildsTheListInTableOrderFromItsFirstEntry) {
  FixturePack pack;
  pack.AddFile("LAST.ANS", "ansi");  // made first, listed last
  const auto zar_keys = AddArtFiles(pack, 3);
  // Down twice, then in the dialog: Right to group 6, Down to group 10, Space, Esc.
  const auto result = pack.Run("down down f2 right down down down down space esc snap esc");
  EXPECT_EQ(result.exit_code, 0) << result.error;
  const auto screens = ParseDumps(result.dumps);
  ASSERT_EQ(screens.size(), 2u);
  std::vector<std::string> expected = zar_keys;
  expected.push_back("LAST    .ANS");
  EXPECT_EQ(Window(screens[0]), Padded(expected, 0, 13));
  EXPECT_EQ(HighlightRow(screens[0]), 6);
}

TEST(ViewerSession, EscLeavesNoTemporaryFileAndKeepsTheDataFiles) {
  FixturePack pack;
  pack.SetDatabase({{"ONE     .ZAR", "\x1B[1;32mSomeone", "A picture"}});
  pack.SetNews("News of the pack\r\nSecond line\r\n");
  pack.AddFile("ONE.ZAR", "one\r\n");
  const std::string database = pack.ReadFile("ZARNE.DAT");
  const std::string news = pack.ReadFile("ZARNE.TRN");
  const auto before = pack.Names();
  const auto result = pack.Run("down enter enter f1 esc");
  EXPECT_EQ(result.exit_code, 0) << result.error;
  EXPECT_EQ(pack.Names(), before);
  EXPECT_EQ(pack.ReadFile("ZARNE.DAT"), database);
  EXPECT_EQ(pack.ReadFile("ZARNE.TRN"), news);
}

TEST(ViewerSession, LeftoversOfAnInterruptedRunDoNoHarm) {
  FixturePack pack;
  pack.AddFile("REAL.ZAR", "real");
  pack.AddFile("ZARNE.TMP", std::string(500, '\x55'));
  pack.AddFile("ZARNE2.TMP", "stale news\r\n");
  std::string stale_list;
  for (int i = 0; i < 20; ++i) stale_list += "STALE" + std::to_string(10 + i) + " .ZAR \r\n";
  pack.AddFile(viewer_test::kListFileHostName, stale_list);
  const auto before_names = std::vector<std::string>{"REAL.ZAR", "ZARNE.DAT", "ZARNE.TRN"};
  const auto result = pack.Run("snap down snap esc");
  EXPECT_EQ(result.exit_code, 0) << result.error;
  const auto screens = ParseDumps(result.dumps);
  ASSERT_EQ(screens.size(), 3u);
  std::vector<std::string> expected(13, std::string(12, ' '));
  expected[0] = "REAL    .ZAR";
  EXPECT_EQ(Window(screens[0]), expected);
  EXPECT_EQ(HighlightRow(screens[1]), 6);  // one file: the stale lines are gone
  EXPECT_EQ(pack.Names(), before_names);
}

}  // namespace
