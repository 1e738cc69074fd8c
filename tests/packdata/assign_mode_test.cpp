// The assign mode through the headless host: the dialogue on the screen, the records of
// the written database, and the previous database kept when a run is broken off.

#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hosts/headless/headless_host.hpp"
#include "packdata/artist_names.hpp"
#include "packdata/assign_mode.hpp"
#include "packdata/info_record.hpp"
#include "platform/directory_search.hpp"
#include "tests/packdata/test_support.hpp"

namespace packdata_test {
namespace {

namespace fs = std::filesystem;
using packdata::InfoRecord;

void Assign(platform::Pc& pc) { packdata::RunAssignMode(pc); }

headless::SessionResult RunAssign(const ScratchDir& dir, const std::string& script) {
  return headless::RunSession(script, dir.Str(), Assign);
}

void Touch(const ScratchDir& dir, std::string_view name) {
  WriteBytes(dir / name, TextBytes("art"));
}

// The "*.ZAR" entries in the order the directory search delivers them.
std::vector<std::string> SearchOrder(const ScratchDir& dir) {
  const platform::DosDirectory dos(dir.Str());
  platform::DirectorySearch search;
  std::vector<std::string> names;
  for (bool found = search.FindFirst(dos, "*.ZAR", platform::attribute::kAnyEntry); found;
       found = search.FindNext()) {
    names.push_back(search.Entry().name);
  }
  return names;
}

// The records of the encrypted database in `dir`, decoded without the code under test.
std::vector<InfoRecord> DatabaseRecords(const ScratchDir& dir) {
  const auto decoded = Decode(ReadBytes(dir / "ZARNE.DAT"));
  EXPECT_TRUE(decoded.has_value()) << "ZARNE.DAT is not a well-formed encrypted file";
  if (!decoded) return {};
  EXPECT_EQ(decoded->plain.size() % 131, 0u);
  std::vector<InfoRecord> records;
  for (std::size_t at = 0; at + 131 <= decoded->plain.size(); at += 131) {
    records.push_back(
        InfoRecord::Load(std::span<const std::uint8_t, 131>(decoded->plain.data() + at, 131)));
  }
  return records;
}

struct ArtistCase {
  std::string name;
  std::string artist_keys;
  int artist = 0;
  std::string artist_row;  // what the artist line shows
};

class ArtistChoiceTest : public testing::TestWithParam<ArtistCase> {};

TEST_P(ArtistChoiceTest, SpaceCyclesTheNamesAndEnterStoresTheLastChosen) {
  const ArtistCase& c = GetParam();
  ScratchDir dir;
  Touch(dir, "ART1.ZAR");
  const auto result = RunAssign(dir, c.artist_keys + " \"ok\" enter");
  ASSERT_EQ(result.exit_code, 0) << result.error;

  const std::vector<InfoRecord> records = DatabaseRecords(dir);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Key, "ART1    .ZAR");
  EXPECT_EQ(records[0].Artist, packdata::ArtistName(c.artist));
  EXPECT_EQ(records[0].Description, "ok");

  const auto screen = FinalScreen(result.dumps);
  ASSERT_TRUE(screen.has_value());
  EXPECT_EQ(screen->TrimmedRow(1), c.artist_row);
  EXPECT_EQ(screen->TrimmedRow(2), "ART1    .ZAR/Description: ok");
  EXPECT_EQ(screen->TrimmedRow(3), "");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"ART1.ZAR", "ZARNE.DAT"}));
}

const std::string kPrompt = "ART1    .ZAR/Artist:";

INSTANTIATE_TEST_SUITE_P(
    KeyScripts, ArtistChoiceTest,
    testing::Values(
        ArtistCase{"EnterAtOnceStoresTheFirst", "enter", 1, kPrompt},
        ArtistCase{"OneSpace", "space enter", 2, kPrompt + " Pale Orbit"},
        ArtistCase{"TwoSpacesBlankTheLongerName", "space space enter", 3, kPrompt + " Ninefold"},
        ArtistCase{"ThreeSpacesComeRound", "space space space enter", 1, kPrompt + " Kestrel"},
        ArtistCase{"FourSpaces", "space space space space enter", 2, kPrompt + " Pale Orbit"},
        ArtistCase{"AltDIsASpace", "alt-d enter", 2, kPrompt + " Pale Orbit"},
        ArtistCase{"AltDAndSpaceMixed", "alt-d space alt-d enter", 1, kPrompt + " Kestrel"},
        ArtistCase{"OtherKeysAreIgnored",
                   "esc tab backspace up down left right f1 f2 key:65 ext:57 \"kestrel\" enter", 1,
                   kPrompt},
        ArtistCase{"IgnoredKeysBetweenSpaces", "space up \"x\" space f2 enter", 3,
                   kPrompt + " Ninefold"}),
    [](const auto& test_info) { return test_info.param.name; });

// Each name shows its letters in the colours of its sequences, and the text behind it is
// back in the default colours.
TEST(AssignMode, ShownNamesCarryTheirColours) {
  struct Case {
    std::string keys;
    std::vector<std::uint8_t> attributes;  // one per character of the plain name
  };
  const std::vector<Case> cases = {
      {"space space space", {0x01, 0x09, 0x0F, 0x07, 0x08, 0x07, 0x0F}},
      {"space", {0x0D, 0x0D, 0x08, 0x05, 0x05, 0x0D, 0x05, 0x08, 0x05, 0x0D}},
      {"space space", {0x08, 0x08, 0x03, 0x0B, 0x08, 0x08, 0x03, 0x0B}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ScratchDir dir;
    Touch(dir, "ART1.ZAR");
    const auto result = RunAssign(dir, c.keys + " snap enter enter");
    ASSERT_EQ(result.exit_code, 0) << result.error;
    const auto screen = FinalScreen(result.dumps);
    ASSERT_TRUE(screen.has_value());
    constexpr int kNameColumn = 22;  // behind the 12-character key and "/Artist: "
    for (std::size_t i = 0; i < c.attributes.size(); ++i) {
      EXPECT_EQ(screen->Attribute(kNameColumn + static_cast<int>(i), 1), c.attributes[i])
          << "letter " << i;
    }
    EXPECT_EQ(screen->Attribute(1, 2), 0x07);
    EXPECT_EQ(screen->Attribute(20, 2), 0x07);
  }
}

TEST(AssignMode, DescriptionKeepsItsFirst46Characters) {
  struct Case {
    std::string keys;
    std::string description;
  };
  const std::vector<Case> cases = {
      {"enter", ""},
      {"\"Neon\" key:32 \"city\" enter", "Neon city"},
      {"\"" + std::string(46, 'y') + "\" enter", std::string(46, 'y')},
      {"\"" + std::string(40, 'a') + std::string(20, 'b') + "\" enter",
       std::string(40, 'a') + std::string(6, 'b')},
      {"\"abcd\" backspace \"e\" enter", "abce"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ScratchDir dir;
    Touch(dir, "ART1.ZAR");
    const auto result = RunAssign(dir, "enter " + c.keys);
    ASSERT_EQ(result.exit_code, 0) << result.error;
    const std::vector<InfoRecord> records = DatabaseRecords(dir);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Description, c.description);
  }
}

// The choice carries over from one file to the next; every "*.ZAR" entry, a directory
// among them, gets a record in search order, and other files none.
TEST(AssignMode, ChoiceCarriesOverAndEveryEntryGetsARecordInSearchOrder) {
  ScratchDir dir;
  Touch(dir, "ONE.ZAR");
  Touch(dir, "TWO.ZAR");
  fs::create_directory(dir / "SUB.ZAR");
  Touch(dir, "ART.ANS");
  Touch(dir, "README.TXT");
  const std::map<std::string, std::string> keys_of = {
      {"ONE.ZAR", "ONE     .ZAR"}, {"TWO.ZAR", "TWO     .ZAR"}, {"SUB.ZAR", "SUB     .ZAR"}};
  const std::vector<std::string> order = SearchOrder(dir);
  ASSERT_EQ(order.size(), 3u);

  const auto result =
      RunAssign(dir, "space space enter \"first\" enter enter enter space enter \"third\" enter");
  ASSERT_EQ(result.exit_code, 0) << result.error;

  const std::vector<InfoRecord> records = DatabaseRecords(dir);
  ASSERT_EQ(records.size(), 3u);
  const std::vector<int> artists = {3, 3, 1};
  const std::vector<std::string> descriptions = {"first", "", "third"};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(order[i]);
    EXPECT_EQ(records[i].Key, keys_of.at(order[i]));
    EXPECT_EQ(records[i].Artist, packdata::ArtistName(artists[i]));
    EXPECT_EQ(records[i].Description, descriptions[i]);
  }

  const auto screen = FinalScreen(result.dumps);
  ASSERT_TRUE(screen.has_value());
  const std::vector<std::string> rows = {keys_of.at(order[0]) + "/Artist: Ninefold",
                                         keys_of.at(order[0]) + "/Description: first",
                                         keys_of.at(order[1]) + "/Artist:",
                                         keys_of.at(order[1]) + "/Description:",
                                         keys_of.at(order[2]) + "/Artist: Kestrel",
                                         keys_of.at(order[2]) + "/Description: third",
                                         ""};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(screen->TrimmedRow(static_cast<int>(r) + 1), rows[r]) << "row " << r + 1;
  }
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"ART.ANS", "ONE.ZAR", "README.TXT", "SUB.ZAR",
                                                   "TWO.ZAR", "ZARNE.DAT"}));
}

TEST(AssignMode, NoArtFileGivesTheEmptyDatabaseInPlaceOfTheOld) {
  ScratchDir dir;
  Touch(dir, "ART.ANS");
  WriteBytes(dir / "ZARNE.DAT", EncryptedLayout(ShuffledTable(9), PatternBytes(2 * 131)));
  const auto result = RunAssign(dir, "");
  ASSERT_EQ(result.exit_code, 0) << result.error;

  const Bytes database = ReadBytes(dir / "ZARNE.DAT");
  EXPECT_EQ(database.size(), 261u);
  const auto decoded = Decode(database);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_TRUE(decoded->plain.empty());
  const auto screen = FinalScreen(result.dumps);
  ASSERT_TRUE(screen.has_value());
  for (int y = 1; y <= 25; ++y) EXPECT_EQ(screen->TrimmedRow(y), "") << "row " << y;
  EXPECT_EQ(screen->cursor_x, 1);
  EXPECT_EQ(screen->cursor_y, 1);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"ART.ANS", "ZARNE.DAT"}));
}

// A run broken off anywhere before its end leaves the previous database byte for byte, or
// no database where there was none: never a plain or partial one.
TEST(AssignMode, BrokenOffRunKeepsThePreviousDatabase) {
  struct Case {
    std::string name;
    std::string keys;
    int exit_code = 0;
  };
  const std::vector<Case> cases = {
      {"ctrl-break at the first artist", "space ctrl-break", 255},
      {"ctrl-break in a description", "enter \"half\" ctrl-break", 255},
      {"ctrl-break after a record", "space enter \"done\" enter ctrl-break", 255},
      {"script ran out", "space enter \"done\" enter space", 124},
  };
  for (const bool had_database : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + (had_database ? ", old database" : ", no database"));
      ScratchDir dir;
      Touch(dir, "ONE.ZAR");
      Touch(dir, "TWO.ZAR");
      const Bytes old_database = EncryptedLayout(ShuffledTable(10), PatternBytes(2 * 131));
      if (had_database) WriteBytes(dir / "ZARNE.DAT", old_database);
      const auto result = RunAssign(dir, c.keys);
      EXPECT_EQ(result.exit_code, c.exit_code);
      if (had_database) {
        EXPECT_EQ(ReadBytes(dir / "ZARNE.DAT"), old_database);
      } else {
        EXPECT_FALSE(fs::exists(dir / "ZARNE.DAT"));
      }
    }
  }
}

// A full disk, made by a file size limit in a child process: whether the plain records or
// the encrypted result hit it, the run ends in a run-time error and the old database stays.
TEST(AssignMode, FullDiskKeepsThePreviousDatabase) {
  struct Case {
    std::string name;
    int art_files = 0;
  };
  // 300 bytes hold two plain records (262) but not three (393), and no encrypted file of
  // a record or more (392).
  constexpr rlim_t kFileSizeLimit = 300;
  for (const Case& c : {Case{"plain records", 3}, Case{"encrypted result", 1}}) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    std::string keys;
    for (int i = 0; i < c.art_files; ++i) {
      Touch(dir, "ART" + std::to_string(i) + ".ZAR");
      keys += "enter \"d\" enter ";
    }
    const Bytes old_database = EncryptedLayout(ShuffledTable(11), PatternBytes(5 * 131));
    WriteBytes(dir / "ZARNE.DAT", old_database);
    const int exit_code = RunInChild(
        [&] {
          std::signal(SIGXFSZ, SIG_IGN);
          const rlimit limit{kFileSizeLimit, kFileSizeLimit};
          if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 210;
          return RunAssign(dir, keys).exit_code;
        },
        /*unprivileged=*/false);
    EXPECT_EQ(exit_code, platform::kExitRunTimeError);
    EXPECT_EQ(ReadBytes(dir / "ZARNE.DAT"), old_database);
  }
}

// The program itself, started with "/ASSIGN" in a pack directory (one with a news file:
// without either data file it would be art as found, which the assign mode refuses).
TEST(AssignMode, BinaryRunsTheAssignModeForTheAssignArgument) {
  ScratchDir dir;
  Touch(dir, "ART1.ZAR");
  Touch(dir, "ZARNE.TRN");
  const std::string command = "cd '" + dir.Str() + "' && '" + ZARNE_BINARY +
                              "' --headless --keys 'space space enter \"Dusk\" enter' -- /ASSIGN"
                              " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::vector<InfoRecord> records = DatabaseRecords(dir);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Key, "ART1    .ZAR");
  EXPECT_EQ(records[0].Artist, packdata::ArtistName(3));
  EXPECT_EQ(records[0].Description, "Dusk");
}

}  // namespace
}  // namespace packdata_test
