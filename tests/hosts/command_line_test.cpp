// zarneview's command line through the binary: PATH opened as the pack or shown as a file,
// a PATH that names nothing refused, /ASSIGN kept (also after a PACK); --show of several
// files one after another, of names inside --pack and of every art file of a pack.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/archive_fixture.hpp"
#include "tests/support/layers.hpp"
#include "tests/support/run_binary.hpp"
#include "tests/support/screen_dumps.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/viewer/viewer_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using archive_fixture::Item;
using test_support::Outcome;
using test_support::RunBinary;
using test_support::TempDir;
using viewer_test::FixturePack;

bool HaveBinary() { return ::access(ZARNE_BINARY, X_OK) == 0; }

// The first row of each dump, trimmed: what each show drew there.
std::vector<std::string> FirstRows(const std::string& dumps) {
  std::vector<std::string> rows;
  for (const test_support::Screen& screen : test_support::ParseDumps(dumps)) {
    rows.push_back(screen.TrimmedRow(1));
  }
  return rows;
}

std::string Joined(const std::vector<std::string>& args) {
  std::string joined;
  for (const std::string& arg : args) joined += arg + " ";
  return joined;
}

// The private layers go to a directory of the test's own, where every run leaves none.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveBinary()) GTEST_SKIP() << "no zarneview binary at " << ZARNE_BINARY;
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", layers_.Str().c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("TMPDIR");
    EXPECT_TRUE(test_support::LayersUnder(layers_.Path()).empty()) << "a private layer was left";
  }

  TempDir layers_{"zarne-layers"};
};

// A pack as one is downloaded: art with long and short names, a FILE_ID.DIZ, a file that
// is no art, the data files; zipped in its top folder.
void MakeScenePack(const FixturePack& pack, const std::string& zip_path) {
  pack.AddFile("Long Named Picture.zar", "long picture\r\n");
  pack.AddFile("ART.ZAR", "short art\r\n");
  pack.AddFile("FILE_ID.DIZ", "the pack in brief\r\n");
  pack.AddFile("SETUP.EXE", "MZ not art");
  pack.SetDatabase({{"ART     .ZAR", "someone", "a description"}});
  std::vector<Item> items = {Item("SCENE", "", AE_IFDIR)};
  for (const std::string& name : pack.Names()) {
    items.emplace_back("SCENE/" + name, pack.ReadFile(name));
  }
  archive_fixture::Write(zip_path, items);
}

TEST_F(CommandLine, PathOpensAPackOrShowsAFileAsTheOptionsWould) {
  FixturePack pack;
  const TempDir elsewhere("zarne-elsewhere");
  MakeScenePack(pack, elsewhere.File("scene.zip"));
  elsewhere.Put("piece.ans", "\x1B[1;33mpiece\x1B[0m\r\n");
  const std::string dir = pack.Dir().string();

  const Outcome by_option =
      RunBinary({"--headless", "--keys", "snap esc", "--pack", dir}, elsewhere.Str());
  ASSERT_EQ(by_option.exit_code, 0) << by_option.err;
  for (const std::string& path : {dir, std::string("scene.zip")}) {
    const Outcome by_path = RunBinary({"--headless", "--keys", "snap esc", path}, elsewhere.Str());
    EXPECT_EQ(by_path.exit_code, 0) << path << ": " << by_path.err;
    EXPECT_EQ(by_path.out, by_option.out) << path;
  }
  const Outcome shown = RunBinary({"--headless", "--show", "piece.ans"}, elsewhere.Str());
  ASSERT_EQ(FirstRows(shown.out), std::vector<std::string>{"piece"});
  const Outcome by_path = RunBinary({"--headless", "piece.ans"}, elsewhere.Str());
  EXPECT_EQ(by_path.exit_code, 0) << by_path.err;
  EXPECT_EQ(by_path.out, shown.out);
}

TEST_F(CommandLine, APathThatNamesNothingOrASecondPackIsRefused) {
  FixturePack pack;
  pack.AddFile("a.ans", "a");
  const std::string dir = pack.Dir().string();
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--headless", "missing"}, "'missing': No such file or directory"},
      {{"--headless", "--keys", "esc", "missing", "/ASSIGN"}, "'missing'"},
      {{"--headless", "no\x1B]0;such\x07"}, "'no\\x1B]0;such\\x07'"},
      {{"--headless", "--pack", dir, "a.ans"}, "'a.ans' and --pack both name"},
      {{"--headless", "--show", "a.ans", "--keys", "esc", "a.ans"}, "'a.ans' and --show both"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunBinary(c.args, dir);
    EXPECT_EQ(outcome.exit_code, 2) << Joined(c.args);
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << Joined(c.args) << outcome.err;
    EXPECT_EQ(outcome.err.find_first_of("\x1B\x07"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "") << Joined(c.args);
  }
  // After "--" nothing is a PATH: the viewer runs on the current directory.
  const Outcome after_dashes = RunBinary({"--headless", "--keys", "esc", "--", "missing"}, dir);
  EXPECT_EQ(after_dashes.exit_code, 0) << after_dashes.err;
}

// "/ASSIGN" is no path, alone or after the PACK it runs in; the program's arguments
// follow PATH as they followed the host options.
TEST_F(CommandLine, AssignKeepsItsMeaningAloneAndAfterAPack) {
  FixturePack pack;
  pack.AddFile("ONLY.ZAR", "art");
  const TempDir elsewhere("zarne-elsewhere");
  const std::string keys = "enter \"fresh\" enter";
  struct Case {
    std::vector<std::string> args;
    std::string cwd;
  };
  const std::vector<Case> cases = {
      {{"--headless", "--keys", keys, "/ASSIGN"}, pack.Dir().string()},
      {{"--headless", "--keys", keys, pack.Dir().string(), "/ASSIGN"}, elsewhere.Str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    pack.SetDatabase({});
    const std::string database_before = pack.ReadFile("ZARNE.DAT");
    const Outcome outcome = RunBinary(c.args, c.cwd);
    EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
    const auto screens = test_support::ParseDumps(outcome.out);
    ASSERT_FALSE(screens.empty());
    EXPECT_EQ(screens.back().TrimmedRow(2), "ONLY    .ZAR/Description: fresh");
    EXPECT_NE(pack.ReadFile("ZARNE.DAT"), database_before);
  }
}

TEST_F(CommandLine, ShowDrawsItsFilesOneAfterAnother) {
  const TempDir dir;
  dir.Put("a.ans", "first\r\n");
  dir.Put("b.ans", "second\r\n");
  dir.Put("c.ans", "third\x1A hidden\r\n");
  struct Case {
    std::vector<std::string> files;
    std::string keys;
    std::vector<std::string> rows;  // of each snap and the final dump
    int exit_code;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{"a.ans", "b.ans", "c.ans"}, "snap enter snap space", {"first", "second", "third"}, 0, ""},
      // Other keys are passed over; Esc ends them all.
      {{"a.ans", "b.ans", "c.ans"}, "snap up \"x\" esc", {"first", "first"}, 0, ""},
      // What can't be read is skipped without a key, and named.
      {{"a.ans", "gone.ans", "b.ans"}, "enter", {"second"}, 2, "'gone.ans'"},
      {{"gone.ans", "a.ans"}, "", {"first"}, 2, "'gone.ans'"},
      // The key script runs out between two shows.
      {{"a.ans", "b.ans"}, "", {"first"}, 124, "key script ended"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--headless", "--keys", c.keys, "--show"};
    args.insert(args.end(), c.files.begin(), c.files.end());
    SCOPED_TRACE(Joined(args));
    const Outcome outcome = RunBinary(args, dir.Str());
    EXPECT_EQ(outcome.exit_code, c.exit_code) << outcome.err;
    EXPECT_EQ(FirstRows(outcome.out), c.rows);
    if (c.error.empty()) {
      EXPECT_EQ(outcome.err, "");
    } else {
      EXPECT_NE(outcome.err.find(c.error), std::string::npos) << outcome.err;
    }
  }
  const Outcome none = RunBinary({"--headless", "--show", "gone.ans", "lost.ans"}, dir.Str());
  EXPECT_EQ(none.exit_code, 2);
  EXPECT_EQ(none.out, "") << "nothing to show: no run";
  EXPECT_NE(none.err.find("'lost.ans'"), std::string::npos) << none.err;
}

// With --pack, a name is the pack's: by its DOS name in any case or by its own name, read
// out of an archive as the viewer reads it; the pack is left as it was.
TEST_F(CommandLine, ShowFindsNamesInsideThePack) {
  const TempDir dir("zarne-pack");
  dir.Put("Long Named Picture.ans", "long one\r\n");
  dir.Put("ART.ANS", "short one\r\n");
  fs::create_directory(dir / "FOLDER.ANS");
  const TempDir elsewhere("zarne-elsewhere");
  archive_fixture::Write(elsewhere.File("pack.zip"),
                         {Item("Long Named Picture.ans", "long one\r\n"),
                          Item("ART.ANS", "short one\r\n"), Item("FOLDER.ANS", "", AE_IFDIR)});
  const std::vector<std::string> before = dir.Names();
  for (const std::string& pack : {dir.Str(), elsewhere.File("pack.zip")}) {
    SCOPED_TRACE(pack);
    const Outcome found = RunBinary({"--headless", "--keys", "enter enter", "--pack", pack,
                                     "--show", "longna~1.ans", "Long Named Picture.ans", "art.ans"},
                                    elsewhere.Str());
    EXPECT_EQ(found.exit_code, 0) << found.err;
    EXPECT_EQ(FirstRows(found.out), std::vector<std::string>{"short one"});
    const Outcome missing = RunBinary(
        {"--headless", "--pack", pack, "--show", "ART.ANS", "long named picture.ans", "FOLDER.ANS"},
        elsewhere.Str());
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_EQ(FirstRows(missing.out), std::vector<std::string>{"short one"});
    EXPECT_NE(missing.err.find("'long named picture.ans' is not in"), std::string::npos)
        << missing.err;
    EXPECT_NE(missing.err.find("'FOLDER.ANS' is a folder"), std::string::npos) << missing.err;
  }
  EXPECT_EQ(dir.Names(), before);
}

// --show of a directory or an archive: its every art file, in the drive's order (the names'
// byte order for a directory, the archive's own for an archive); other files and folders
// are passed over.
TEST_F(CommandLine, ShowOfAPackDrawsEveryArtFileInTheDrivesOrder) {
  const TempDir dir("zarne-pack");
  const std::vector<Item> items = {Item("zebra.ans", "zebra\r\n"), Item("SETUP.EXE", "MZ"),
                                   Item("FILE_ID.DIZ", "diz\r\n"), Item("art.asc", "ascii\r\n"),
                                   Item("docs", "", AE_IFDIR)};
  for (const Item& item : items) {
    if (item.type == AE_IFDIR) {
      fs::create_directory(dir / item.path);
    } else {
      dir.Put(item.path, item.data);
    }
  }
  const TempDir elsewhere("zarne-elsewhere");
  archive_fixture::Write(elsewhere.File("pack.zip"), items);
  archive_fixture::Write(elsewhere.File("pack.tar.gz"), items, "ustar", "gzip");
  fs::create_directory(elsewhere / "empty");
  elsewhere.Put("empty/README", "no art here");
  struct Case {
    std::string path;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases = {
      {dir.Str(), {"diz", "ascii", "zebra"}},
      {"pack.zip", {"zebra", "diz", "ascii"}},
      {"pack.tar.gz", {"zebra", "diz", "ascii"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Outcome outcome = RunBinary(
        {"--headless", "--keys", "snap enter snap enter", "--show", c.path}, elsewhere.Str());
    EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
    EXPECT_EQ(FirstRows(outcome.out), c.rows);
  }
  const Outcome empty = RunBinary({"--headless", "--show", "empty"}, elsewhere.Str());
  EXPECT_EQ(empty.exit_code, 2);
  EXPECT_NE(empty.err.find("'empty' holds no art file"), std::string::npos) << empty.err;
}

}  // namespace
