// Hostile packs by their entries: temporary names taken by links or directories, art names
// that no DOS machine could have, a directory named like an art file, a read-only pack
// and a full disk at start-up. Each case states the exit code, what the screen shows and
// what the files are afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/program_end.hpp"
#include "tests/hostile/hostile_support.hpp"
#include "tests/support/layers.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/viewer/viewer_fixture.hpp"

namespace hostile_test {
namespace {

namespace fs = std::filesystem;
using viewer_test::FixturePack;
using viewer_test::kListFileHostName;
using viewer_test::Screen;

// The keys of the list window (rows 6..18, columns 4..15) that are not blank.
std::set<std::string> ListedKeys(const Screen& screen) {
  std::set<std::string> keys;
  for (int y = 6; y <= 18; ++y) {
    const std::string key = screen.Text(4, y, 12);
    if (key.find_first_not_of(' ') != std::string::npos) keys.insert(key);
  }
  return keys;
}

struct DataFiles {
  FileDigest database;
  FileDigest news;
};

DataFiles DigestData(const fs::path& dir) {
  return {DigestOf(dir / "ZARNE.DAT"), DigestOf(dir / "ZARNE.TRN")};
}

void ExpectDataUnchanged(const fs::path& dir, const DataFiles& before) {
  EXPECT_EQ(DigestOf(dir / "ZARNE.DAT"), before.database) << "ZARNE.DAT changed";
  EXPECT_EQ(DigestOf(dir / "ZARNE.TRN"), before.news) << "ZARNE.TRN changed";
}

// A temporary name held by a link (to a file outside the pack, or to nowhere) or by a
// directory: the create is refused as file access denied, the run ends in run-time error
// 5, and nothing outside the pack is written or made.
TEST(HostilePack, TemporaryNameTakenByALinkOrADirectoryIsRefused) {
  enum class Holder { kLinkToFile, kDanglingLink, kDirectory };
  struct Case {
    std::string name;
    Holder holder;
  };
  const std::vector<Case> cases = {
      {"ZARNE.TMP", Holder::kLinkToFile},       {"ZARNE2.TMP", Holder::kLinkToFile},
      {kListFileHostName, Holder::kLinkToFile}, {"ZARNE.TMP", Holder::kDanglingLink},
      {"zarne2.tmp", Holder::kDanglingLink},    {kListFileHostName, Holder::kDanglingLink},
      {"ZARNE.TMP", Holder::kDirectory},        {kListFileHostName, Holder::kDirectory},
  };
  const std::string victim_bytes = "precious bytes, not the viewer's\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " held by " + std::to_string(static_cast<int>(c.holder)));
    const test_support::TempDir outside("zarne-outside");
    const fs::path victim = outside / "victim.txt";
    FixturePack pack;
    pack.AddFile("ART.ZAR", "art\r\n");
    pack.SetDatabase({{"ART     .ZAR", "someone", "a description"}});
    const fs::path holder = pack.Dir() / c.name;
    switch (c.holder) {
      case Holder::kLinkToFile:
        outside.Put("victim.txt", victim_bytes);
        fs::create_symlink(victim, holder);
        break;
      case Holder::kDanglingLink:
        fs::create_symlink(victim, holder);
        break;
      case Holder::kDirectory:
        fs::create_directory(holder);
        break;
    }
    const DataFiles before = DigestData(pack.Dir());

    const headless::SessionResult result = pack.Run("esc");

    EXPECT_EQ(result.exit_code, platform::kExitRunTimeError);
    EXPECT_TRUE(ScreenHolds(LastScreen(result.dumps), "Run-time error 5: File access denied."));
    ExpectDataUnchanged(pack.Dir(), before);
    if (c.holder == Holder::kDirectory) {
      EXPECT_TRUE(fs::is_directory(fs::symlink_status(holder)));
      EXPECT_TRUE(fs::is_empty(holder));
    } else {
      ASSERT_TRUE(fs::is_symlink(holder)) << "the link itself was replaced";
      EXPECT_EQ(fs::read_symlink(holder), victim);
    }
    if (c.holder == Holder::kLinkToFile) {
      EXPECT_EQ(outside.Get("victim.txt"), victim_bytes);
    } else {
      EXPECT_FALSE(outside.Has("victim.txt")) << "a file was made through the link";
    }
  }
}

// Host names that have no 8.3 form in code page 437 (a space, control characters raw or
// as their code page 437 glyphs, an escape sequence, bytes that are not UTF-8) are passed
// over, as a DOS machine would never see them: no such byte reaches the console as a
// list entry. Names that do have a DOS form are listed upper case and open.
TEST(HostilePack, NamesWithoutADosFormAreNotListedAndTheOthersOpen) {
  FixturePack pack;
  const std::vector<std::string> unlisted = {
      "A B.ZAR",
      "C\x01"
      "D.ZAR",
      "\xFF\xFE.ZAR",
      "E\x1B[2J.ZAR",
      "F\nG.ZAR",
      "\u2190[2J.ZAR",
      "\u263A.ZAR",
      "TAB\t.ZAR",
      "LONGNAME9.ZAR",
      "X.ZARX",
  };
  for (const std::string& name : unlisted) pack.AddFile(name, "\x1B[2J\x1B[5mhostile\r\n");
  struct Listed {
    std::string host_name;
    std::string key;  // as the list shows it (UTF-8)
    std::string art;
  };
  const std::vector<Listed> listed = {
      {"GOOD.ZAR", "GOOD    .ZAR", "good art"},
      {"\u00C9T\u00C9.ZAR", "\u00C9T\u00C9     .ZAR", "summer art"},  // 0x90 T 0x90
      {"low.zar", "LOW     .ZAR", "lower-case art"},
  };
  for (const Listed& l : listed) pack.AddFile(l.host_name, l.art + "\r\n");
  const std::vector<std::string> names_before = NamesIn(pack.Dir());

  // The browser, then each entry shown (a snap at its end prompt) and left with Enter.
  const headless::SessionResult result =
      pack.Run("snap enter snap enter down enter snap enter down enter snap enter esc");

  EXPECT_EQ(result.exit_code, platform::kExitNormal);
  const std::vector<Screen> screens = viewer_test::ParseDumps(result.dumps);
  ASSERT_EQ(screens.size(), 5u);
  std::set<std::string> expected_keys;
  for (const Listed& l : listed) expected_keys.insert(l.key);
  EXPECT_EQ(ListedKeys(screens[0]), expected_keys);
  // The window's order is the directory's; each entry shows its own file.
  for (int entry = 0; entry < 3; ++entry) {
    const std::string key = screens[0].Text(4, 6 + entry, 12);
    const auto match =
        std::find_if(listed.begin(), listed.end(), [&](const Listed& l) { return l.key == key; });
    ASSERT_NE(match, listed.end()) << key;
    const Screen& shown = screens[static_cast<std::size_t>(1 + entry)];
    EXPECT_EQ(shown.Text(1, 1, static_cast<int>(match->art.size())), match->art) << key;
    EXPECT_TRUE(ScreenHolds(shown, "[P] - Pause")) << key;
  }
  EXPECT_EQ(NamesIn(pack.Dir()), names_before);
}

// A directory named like an art file is listed (the search's attribute mask takes
// directories), and Enter on it ends the run in run-time error 5, as DOS refuses to open
// a directory as a file; the directory and what it holds stay as they were.
TEST(HostilePack, DirectoryNamedLikeAnArtFileIsListedAndRefusedWhenOpened) {
  FixturePack pack;
  pack.AddFile("BAR.ZAR", "bar art\r\n");
  fs::create_directory(pack.Dir() / "FOO.ZAR");
  pack.AddFile("FOO.ZAR/INSIDE.TXT", "inside");
  const std::vector<std::string> order = viewer_test::KeysInDirectoryOrder(pack, ".ZAR");
  ASSERT_EQ(order.size(), 2u);
  const bool foo_first = order[0] == "FOO     .ZAR";
  const DataFiles before = DigestData(pack.Dir());

  const headless::SessionResult result = pack.Run(foo_first ? "snap enter" : "snap down enter");

  EXPECT_EQ(result.exit_code, platform::kExitRunTimeError);
  const std::vector<Screen> screens = viewer_test::ParseDumps(result.dumps);
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(ListedKeys(screens[0]), (std::set<std::string>{"BAR     .ZAR", "FOO     .ZAR"}));
  EXPECT_TRUE(ScreenHolds(screens[1], "Run-time error 5: File access denied."));
  EXPECT_EQ(pack.ReadFile("FOO.ZAR/INSIDE.TXT"), "inside");
  ExpectDataUnchanged(pack.Dir(), before);
}

// A pack in a directory the user may not write opens like any other (the program's files
// go to the private layer), and the directory holds what it held. The assign mode, which
// writes the pack, refuses to start there and says why.
TEST(HostilePack, ReadOnlyDirectoryOpensAndTheAssignModeRefusesIt) {
  FixturePack pack;
  pack.AddFile("ART.ZAR", "art\r\n");
  pack.SetDatabase({{"ART     .ZAR", "someone", "a description"}});
  const std::vector<std::string> names_before = NamesIn(pack.Dir());
  const DataFiles before = DigestData(pack.Dir());
  fs::permissions(pack.Dir(), fs::perms(0555));
  const test_support::TempDir layers("zarne-layers");
  fs::permissions(layers.Path(), fs::perms(01777));
  const ChildLimits as_nobody{.file_size_bytes = std::nullopt,
                              .unprivileged = true,
                              .args = {},
                              .layer_parent = layers.Str()};

  const ChildRun run = RunViewerBinary(pack.Dir(), "snap esc", as_nobody);
  ChildLimits assign = as_nobody;
  assign.args = {"/ASSIGN"};
  const ChildRun refused = RunViewerBinary(pack.Dir(), "enter", assign);

  fs::permissions(pack.Dir(), fs::perms(0755));
  EXPECT_EQ(run.exit_code, platform::kExitNormal) << run.error;
  EXPECT_EQ(ListedKeys(viewer_test::ParseDumps(run.dumps).at(0)),
            std::set<std::string>{"ART     .ZAR"});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_NE(refused.error.find("read-only"), std::string::npos) << refused.error;
  EXPECT_EQ(NamesIn(pack.Dir()), names_before);
  ExpectDataUnchanged(pack.Dir(), before);
  EXPECT_TRUE(test_support::LayersUnder(layers.Path()).empty());
}

// A disk that fills up during start-up, made by a file size limit: whichever temporary
// file meets it, the run ends in run-time error 101 (disk write error), and the pack's
// data files and art are as they were, and nothing is left behind.
TEST(HostilePack, FullDiskAtStartUpEndsInADiskWriteErrorAndKeepsThePack) {
  constexpr rlim_t kLimitBytes = 16 * 1024;
  struct Case {
    std::string name;
    std::size_t database_records = 1;
    std::size_t news_bytes = 100;
    int art_files = 1;
  };
  const std::vector<Case> cases = {
      {"the plain database", 500, 100, 1},
      {"the plain news", 1, 64 * 1024, 1},
      {"the list file", 1, 100, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixturePack pack;
    std::vector<viewer_test::InfoEntry> records(c.database_records,
                                                {"ART0    .ZAR", "someone", "words"});
    pack.SetDatabase(records);
    pack.SetNews(std::string(c.news_bytes, 'n'));
    for (int i = 0; i < c.art_files; ++i) {
      pack.AddFile("ART" + std::to_string(i) + ".ZAR", "art " + std::to_string(i) + "\r\n");
    }
    const std::vector<std::string> names_before = NamesIn(pack.Dir());
    const DataFiles before = DigestData(pack.Dir());

    const test_support::TempDir layers("zarne-layers");
    const ChildRun run = RunViewerBinary(pack.Dir(), "esc",
                                         {.file_size_bytes = kLimitBytes,
                                          .unprivileged = false,
                                          .args = {},
                                          .layer_parent = layers.Str()});

    EXPECT_EQ(run.exit_code, platform::kExitRunTimeError) << run.error;
    EXPECT_TRUE(ScreenHolds(LastScreen(run.dumps), "Run-time error 101: Disk write error."));
    ExpectDataUnchanged(pack.Dir(), before);
    for (int i = 0; i < c.art_files; i += 500) {
      const std::string name = "ART" + std::to_string(i) + ".ZAR";
      EXPECT_EQ(pack.ReadFile(name), "art " + std::to_string(i) + "\r\n");
    }
    // The temporary files lived in the private layer, which is gone.
    EXPECT_EQ(NamesIn(pack.Dir()), names_before);
    EXPECT_TRUE(test_support::LayersUnder(layers.Path()).empty());
  }
}

}  // namespace
}  // namespace hostile_test
