// Looking back through the headless host while the viewer shows a long piece: the view
// over the rows kept above the screen, its note, the program held with its clock standing,
// the return to the live screen by Esc and q, which go no further, and by any other key,
// which the program then gets.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/viewer/viewer_fixture.hpp"

namespace {

using viewer_test::FixturePack;
using viewer_test::ParseDumps;
using viewer_test::Screen;

constexpr int kPieceRows = 300;

std::string NumberedPiece() {
  std::string text;
  for (int i = 1; i <= kPieceRows; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "R%03d\r\n", i);
    text += line;
  }
  return text;
}

// The number of the piece's line on row y, 0 for a row without one.
int LineOn(const Screen& screen, int y) {
  const std::string text = screen.Text(1, y, 4);
  if (text[0] != 'R') return 0;
  return std::stoi(text.substr(1));
}

bool IsNote(const Screen& screen) { return screen.Text(1, 25, 11) == " Look back,"; }

// Rows 1-24 of a view hold consecutive lines from `first` on.
void ExpectViewFrom(const Screen& screen, int first, const std::string& what) {
  EXPECT_TRUE(IsNote(screen)) << what << ": " << screen.Row(25);
  EXPECT_FALSE(screen.cursor_visible) << what;
  for (int y = 1; y <= 24; ++y) EXPECT_EQ(LineOn(screen, y), first + y - 1) << what << " row " << y;
}

// The highest line number on the live screen.
int LastLineShown(const Screen& screen) {
  int last = 0;
  for (int y = 1; y <= 25; ++y) last = std::max(last, LineOn(screen, y));
  return last;
}

TEST(LookBack, MidPieceTheViewMovesTheClockStandsAndThePieceGoesOnWhereItWas) {
  FixturePack pack;
  pack.AddFile("DEEP.ZAR", NumberedPiece());
  // SLOW: 55 ms a line. The snap before PgUp is live; five seconds looked back draw nothing.
  const auto result = pack.Run(
      "f1 f1 enter wait:6000 snap pgup snap pgup snap wait:5000 snap shift-home snap pgdn snap "
      "shift-end snap wait:30000 snap esc esc");
  ASSERT_EQ(result.exit_code, 0) << result.error;
  const auto screens = ParseDumps(result.dumps);
  ASSERT_EQ(screens.size(), 9u);
  const Screen& live = screens[0];
  ASSERT_FALSE(IsNote(live));
  const int drawn = LastLineShown(live);
  ASSERT_GT(drawn, 100);  // about 110 lines at 55 ms: the screen has scrolled
  ASSERT_LT(drawn, 130);

  // The first view ends with the screen's top row, a few lines further on than at the snap.
  const Screen& first_view = screens[1];
  const int first = LineOn(first_view, 1);
  ExpectViewFrom(first_view, first, "first PgUp");
  EXPECT_GE(first + 23, drawn - 24);
  EXPECT_LE(first + 23, drawn - 24 + 3);
  ExpectViewFrom(screens[2], first - 24, "second PgUp");
  EXPECT_EQ(screens[3].rows, screens[2].rows) << "nothing is drawn while looking back";
  ExpectViewFrom(screens[4], 1, "Shift+Home");
  ExpectViewFrom(screens[5], 25, "PgDn");
  for (int i = 2; i <= 5; ++i) EXPECT_EQ(screens[i].t_ms, first_view.t_ms) << "snap " << i;

  // Back live: the piece is where it was, 100 ms of typing gap later, and then goes on.
  const Screen& back = screens[6];
  EXPECT_FALSE(IsNote(back));
  EXPECT_LE(back.t_ms - first_view.t_ms, 200u);
  EXPECT_LE(LastLineShown(back), drawn + 6);
  EXPECT_EQ(screens[7].Text(1, 24, 4), "R300");
  EXPECT_EQ(screens[7].Text(19, 25, 3), "[P]");
}

TEST(LookBack, AtTheEndPromptEscAndQOnlyLeaveAndAnyOtherKeyReturnsAndReachesTheProgram) {
  FixturePack pack;
  pack.AddFile("DEEP.ZAR", NumberedPiece());
  const auto result = pack.Run(
      "enter wait:1000 snap pgup esc snap pgup \"q\" snap pgup pgup snap shift-home snap pgup "
      "snap enter snap esc");
  ASSERT_EQ(result.exit_code, 0) << result.error;
  const auto screens = ParseDumps(result.dumps);
  ASSERT_EQ(screens.size(), 8u);
  EXPECT_EQ(screens[0].Text(19, 25, 3), "[P]");
  // Esc and q leave the view only: the piece and its end prompt are still there.
  for (int i : {1, 2}) {
    EXPECT_FALSE(IsNote(screens[i])) << "snap " << i;
    EXPECT_EQ(screens[i].rows, screens[0].rows) << "snap " << i;
  }
  // 300 lines and the prompt's row: 276 rows kept. A view up from the live screen ends
  // with its top row (line 277), the next one 24 rows higher.
  ExpectViewFrom(screens[3], 277 - 23 - 24, "two PgUp");
  EXPECT_NE(screens[3].Row(25).find("rows 230-253 of 301"), std::string::npos)
      << screens[3].Row(25);
  ExpectViewFrom(screens[4], 1, "Shift+Home");
  EXPECT_NE(screens[4].Row(25).find("rows 1-24 of 301"), std::string::npos);
  ExpectViewFrom(screens[5], 1, "PgUp at the top stays");
  // Enter leaves the view and ends the prompt: the browser is back.
  EXPECT_FALSE(IsNote(screens[6]));
  EXPECT_EQ(screens[6].Text(8, 25, 6), " FAST ");
  EXPECT_LT(screens[6].t_ms - screens[0].t_ms, 1500u);
}

TEST(LookBack, KeysOnTheBrowserNeverReachTheProgramAndNothingKeptShowsTheScreen) {
  FixturePack pack;
  pack.AddFile("DEEP.ZAR", NumberedPiece());
  const auto result = pack.Run("snap pgup snap pgdn snap down snap esc");
  ASSERT_EQ(result.exit_code, 0) << result.error;
  const auto screens = ParseDumps(result.dumps);
  ASSERT_EQ(screens.size(), 5u);
  // The browser never scrolls: the view holds its rows 1-24 and the note.
  for (int y = 2; y <= 24; ++y) EXPECT_EQ(screens[1].Row(y), screens[0].Row(y)) << y;
  EXPECT_NE(screens[1].Row(25).find("rows 1-24 of 25"), std::string::npos) << screens[1].Row(25);
  EXPECT_EQ(screens[2].Row(25), screens[0].Row(25)) << "PgDn returns to the live screen";
  EXPECT_EQ(screens[3].Row(25), screens[0].Row(25));
}

}  // namespace
