// The info panel's fields on row 23, seen in whole viewer sessions on fixture packs. The
// group mask dialog and the news line have their own files beside this one.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "tests/viewer/viewer_fixture.hpp"

namespace {

using viewer_test::FixturePack;
using viewer_test::InfoDatabase;
using viewer_test::KeysInDirectoryOrder;
using viewer_test::ParseDumps;
using viewer_test::Screen;

constexpr std::uint8_t kDescriptionAttribute = 0x0E;  // bright yellow

std::string Artist(const Screen& screen) { return screen.Text(11, 23, 13); }
std::string Description(const Screen& screen) { return screen.Text(33, 23, 46); }

std::string Padded(const std::string& text, std::size_t width) {
  return text + std::string(width - text.size(), ' ');
}

// The brackets of the two fields, drawn by the panel's image, stay.
void ExpectBrackets(const Screen& screen) {
  EXPECT_EQ(screen.Text(10, 23, 1), "[");
  EXPECT_EQ(screen.Text(24, 23, 1), "]");
  EXPECT_EQ(screen.Text(32, 23, 1), "[");
  EXPECT_EQ(screen.Text(79, 23, 1), "]");
}

void ExpectBlankFields(const Screen& screen) {
  EXPECT_EQ(Artist(screen), std::string(13, ' '));
  EXPECT_EQ(Description(screen), std::string(46, ' '));
}

// Three art files of group 1; their keys in list order.
std::vector<std::string> AddThreeFiles(const FixturePack& pack) {
  for (const char* name : {"ART101.ZAR", "ART102.ZAR", "ART103.ZAR"}) {
    pack.AddFile(name, "art\r\n");
  }
  return KeysInDirectoryOrder(pack, ".ZAR");
}

TEST(InfoPanel, ShowsTheLastMatchingRecordAndBlanksWhereNoneMatches) {
  FixturePack pack;
  const auto keys = AddThreeFiles(pack);
  ASSERT_EQ(keys.size(), 3u);
  const std::string& third = keys[2];
  std::string lower = third;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string unpadded = third.substr(0, third.find(' ')) + third.substr(8);
  const std::string one_pad_less = third.substr(0, 7) + third.substr(8);
  pack.SetDatabase({
      {keys[0], "\x1B[0;36mBob", "First piece"},
      {keys[1], "\x1B[1;32mAlbert the Long", "An old description that fills more"},
      // Near misses of the third key: case, missing and moved filling spaces.
      {lower, "\x1B[0;31mCase", "wrong case"},
      {unpadded, "\x1B[0;31mTrim", "no filling spaces"},
      {one_pad_less, "\x1B[0;31mPad", "one space less"},
      {" " + one_pad_less, "\x1B[0;31mMoved", "a space in front"},
      // The second record of the second key wins.
      {keys[1], "\x1B[0;35mZed", "New"},
  });
  const auto result = pack.Run("snap down snap down snap up snap esc");
  EXPECT_EQ(result.exit_code, 0) << result.error;
  const auto screens = ParseDumps(result.dumps);
  ASSERT_EQ(screens.size(), 5u);

  // The first screen's lookup: the artist in its own colour, the description in bright
  // yellow; the artist's blanks were written after the description's colour.
  const Screen& first = screens[0];
  EXPECT_EQ(Artist(first), Padded("Bob", 13));
  EXPECT_EQ(Description(first), Padded("First piece", 46));
  for (int x = 11; x <= 13; ++x) EXPECT_EQ(first.Attribute(x, 23), 0x03) << x;
  for (int x = 14; x <= 23; ++x) EXPECT_EQ(first.Attribute(x, 23), kDescriptionAttribute) << x;
  for (int x = 33; x <= 43; ++x) EXPECT_EQ(first.Attribute(x, 23), kDescriptionAttribute) << x;
  ExpectBrackets(first);

  // Two records for one key: the second's texts, the first's fully blanked within the
  // fields. The first artist ran two columns past its field, over the bracket; the blanks
  // cover the field only, so those two columns keep its end.
  const Screen& second = screens[1];
  EXPECT_EQ(Artist(second), Padded("Zed", 13));
  EXPECT_EQ(Description(second), Padded("New", 46));
  for (int x = 11; x <= 13; ++x) EXPECT_EQ(second.Attribute(x, 23), 0x05) << x;
  EXPECT_EQ(second.Text(24, 23, 2), "ng");

  // No record matches the third key exactly: both fields blank after the match before;
  // what ran past the artist's field stays.
  ExpectBlankFields(screens[2]);
  EXPECT_EQ(screens[2].Text(24, 23, 2), "ng");
  EXPECT_EQ(screens[2].Text(32, 23, 1), "[");
  EXPECT_EQ(screens[2].Text(79, 23, 1), "]");

  EXPECT_EQ(Artist(screens[3]), Padded("Zed", 13));
  EXPECT_EQ(Description(screens[3]), Padded("New", 46));
}

TEST(InfoPanel, AShortPieceAtTheDatabaseEndIsNoRecord) {
  FixturePack pack;
  const auto keys = AddThreeFiles(pack);
  ASSERT_EQ(keys.size(), 3u);
  const std::string whole = InfoDatabase({{keys[0], "Ann", "Whole record"}});
  // The start of a record for the second key: its key and part of its artist.
  const std::string piece = InfoDatabase({{keys[1], "Cut", "Never read"}}).substr(0, 60);
  pack.AddFile("ZARNE.DAT", viewer_test::EncryptedIdentity(whole + piece));
  const auto result = pack.Run("snap down snap esc");
  EXPECT_EQ(result.exit_code, 0) << result.error;
  const auto screens = ParseDumps(result.dumps);
  ASSERT_EQ(screens.size(), 3u);
  EXPECT_EQ(Artist(screens[0]), Padded("Ann", 13));
  EXPECT_EQ(Description(screens[0]), Padded("Whole record", 46));
  ExpectBlankFields(screens[1]);
  ExpectBrackets(screens[1]);
}

TEST(InfoPanel, AnEmptyDatabaseOrAnEmptyListBlanksBothFields) {
  {
    SCOPED_TRACE("empty database");
    FixturePack pack;  // its database holds no record
    AddThreeFiles(pack);
    const auto screens = ParseDumps(pack.Run("snap esc").dumps);
    ASSERT_EQ(screens.size(), 2u);
    ExpectBlankFields(screens[0]);
    ExpectBrackets(screens[0]);
  }
  {
    SCOPED_TRACE("empty list");
    FixturePack pack;
    pack.AddFile("OTHER.ANS", "not listed at start");
    pack.SetDatabase({{"OTHER   .ANS", "Ann", "Not in the list"}});
    const auto screens = ParseDumps(pack.Run("snap esc").dumps);
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].Text(4, 9, 8), "No Files");
    ExpectBlankFields(screens[0]);
    ExpectBrackets(screens[0]);
  }
}

}  // namespace
