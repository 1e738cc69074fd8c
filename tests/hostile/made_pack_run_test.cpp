// The zarneview program on art as found: a scene-style ZIP and a folder of downloaded
// files open as a pack made on the fly (the list at start, the panel's author and title,
// the news line with the pack's description), a pack with one data file only keeps its
// stop, the assign mode refuses art as found, and malformed SAUCE records, descriptions
// and names never reach the screen raw nor end the program.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/program_end.hpp"
#include "tests/hostile/hostile_support.hpp"
#include "tests/support/archive_fixture.hpp"
#include "tests/support/directory_state.hpp"
#include "tests/support/encrypted_pack.hpp"
#include "tests/support/layers.hpp"
#include "tests/support/sauce_fixture.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/viewer/viewer_fixture.hpp"

namespace hostile_test {
namespace {

namespace fs = std::filesystem;
using archive_fixture::Item;
using sauce_fixture::WithSauce;
using viewer_test::Screen;

// Art as it is downloaded: long names, a FILE_ID.DIZ, files with and without SAUCE.
const std::vector<std::pair<std::string, std::string>>& SceneFiles() {
  static const std::vector<std::pair<std::string, std::string>> files = {
      {"FILE_ID.DIZ", "\x1B[1;33mSCENE PACK\x1B[0m\r\n  four pieces, 1996\r\n"},
      {"harbour at dusk.ans",
       WithSauce("\x1B[34m\xDB\xDB water\r\n", "Harbour at dusk", "Vex", "Zarne")},
      {"night-rain.asc", "rain over the roofs\r\n"},
      {"sunset over the sea.ans",
       WithSauce("\x1B[31m\xDC\xDC sun\r\n", "Sunset", "Mira Long-Named", "Zarne")},
  };
  return files;
}

// What the panel shows for each listed key: the artist's 13 and the description's 46.
const std::map<std::string, std::pair<std::string, std::string>>& ScenePanel() {
  static const std::map<std::string, std::pair<std::string, std::string>> panel = {
      {"FILE_ID .ZAR", {"", "FILE_ID.DIZ"}},
      {"HARBOU~1.ZAR", {"Vex/Zarne", "Harbour at dusk"}},
      {"NIGHT-~1.ZAR", {"", "night-rain.asc"}},
      {"SUNSET~1.ZAR", {"Mira Long-Nam", "Sunset"}},
  };
  return panel;
}

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

class MadePackRun : public ::testing::Test {
 protected:
  ChildRun Run(const fs::path& dir, std::string_view keys, std::vector<std::string> args = {}) {
    return RunViewerBinary(dir, keys,
                           {.file_size_bytes = std::nullopt,
                            .unprivileged = false,
                            .args = std::move(args),
                            .layer_parent = layers_.Str()});
  }
  bool NoLayer() const { return test_support::LayersUnder(layers_.Path()).empty(); }

  test_support::TempDir layers_{"zarne-layers"};
};

// A snap at start, one after each Down, and snaps while the news line goes by.
std::string SceneKeys() {
  std::string keys = "wait:1500 snap down snap down snap down snap";
  for (int i = 0; i < 24; ++i) keys += " wait:400 snap";
  return keys + " esc";
}

void ExpectScene(const ChildRun& run) {
  EXPECT_EQ(run.exit_code, platform::kExitNormal) << run.error;
  const std::vector<Screen> screens = viewer_test::ParseDumps(run.dumps);
  ASSERT_GE(screens.size(), 5u);
  // The list at start holds every piece as the house's own, and nothing else.
  std::set<std::string> listed;
  for (int y = 6; y <= 18; ++y) {
    const std::string key = screens[0].Text(4, y, 12);
    if (key.find_first_not_of(' ') != std::string::npos) listed.insert(key);
  }
  std::set<std::string> expected;
  for (const auto& [key, texts] : ScenePanel()) expected.insert(key);
  EXPECT_EQ(listed, expected);
  // The panel shows each highlighted piece's author and title.
  for (int line = 0; line < 4; ++line) {
    const Screen& screen = screens[static_cast<std::size_t>(line)];
    const std::string key = screen.Text(4, 6 + line, 12);
    const auto texts = ScenePanel().find(key);
    ASSERT_NE(texts, ScenePanel().end()) << key;
    EXPECT_EQ(screen.Text(11, 23, 13), Padded(texts->second.first, 13)) << key;
    EXPECT_EQ(screen.Text(33, 23, 46), Padded(texts->second.second, 46)) << key;
  }
  // The news line names the pack and carries its description.
  std::string top_rows;
  for (const Screen& screen : screens) top_rows += screen.Row(1) + "\n";
  EXPECT_NE(top_rows.find("SCENE PACK four pieces, 1996"), std::string::npos) << top_rows;
  EXPECT_NE(top_rows.find("4 pieces of art as found"), std::string::npos) << top_rows;
}

TEST_F(MadePackRun, ASceneZipOpensWithItsListPanelAndNews) {
  const test_support::TempDir archives("zarne-archives");
  std::vector<Item> items = {Item("SCENE96", "", AE_IFDIR)};
  for (const auto& [name, bytes] : SceneFiles()) items.emplace_back("SCENE96/" + name, bytes);
  archive_fixture::Write(archives.File("scene96.zip"), items);
  const auto before = test_support::DirectoryState(archives.Path());
  const ChildRun run = Run(archives.Path(), SceneKeys(), {"--pack", "scene96.zip"});
  ExpectScene(run);
  std::string top_rows;
  for (const Screen& screen : viewer_test::ParseDumps(run.dumps)) top_rows += screen.Row(1);
  EXPECT_NE(top_rows.find("scene96.zip"), std::string::npos) << top_rows;
  EXPECT_EQ(test_support::DirectoryState(archives.Path()), before);
  EXPECT_TRUE(NoLayer());
}

TEST_F(MadePackRun, AFolderOfDownloadedFilesOpensAlike) {
  const test_support::TempDir folder("zarne-scene");
  for (const auto& [name, bytes] : SceneFiles()) folder.Put(name, bytes);
  folder.Put("picture.png", "not art");
  fs::create_directory(folder / "extras.ans");
  const auto before = test_support::DirectoryState(folder.Path());
  ExpectScene(Run(folder.Path(), SceneKeys()));
  EXPECT_EQ(test_support::DirectoryState(folder.Path()), before);
  EXPECT_TRUE(NoLayer());
}

// One data file is a viewer pack whose other file is missing: the stop stays.
TEST_F(MadePackRun, APackWithOneDataFileOnlyKeepsItsStop) {
  const test_support::TempDir pack("zarne-pack");
  pack.Put("ART.ANS", "art");
  pack.Put("ZARNE.DAT", test_support::EncryptedIdentity(""));
  const ChildRun run = Run(pack.Path(), "esc");
  EXPECT_EQ(run.exit_code, 1) << run.error;
  EXPECT_TRUE(ScreenHolds(LastScreen(run.dumps), "ZARNE.TRN not found!")) << run.dumps;
}

TEST_F(MadePackRun, TheAssignModeRefusesArtAsFoundAndWritesNothing) {
  const test_support::TempDir pack("zarne-pack");
  pack.Put("ART.ZAR", "art");
  const auto before = test_support::DirectoryState(pack.Path());
  const ChildRun run = Run(pack.Path(), "enter enter", {"/ASSIGN"});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_NE(run.error.find("neither ZARNE.DAT nor ZARNE.TRN"), std::string::npos) << run.error;
  EXPECT_NE(run.error.find("art as found"), std::string::npos) << run.error;
  EXPECT_EQ(test_support::DirectoryState(pack.Path()), before);
  EXPECT_TRUE(NoLayer());
}

TEST_F(MadePackRun, AFolderWithoutArtListsNoFilesAndSaysSo) {
  const test_support::TempDir pack("zarne-pack");
  pack.Put("notes.doc", "no art");
  fs::create_directory(pack / "pictures");
  std::string keys = "wait:1500 snap";
  for (int i = 0; i < 16; ++i) keys += " wait:400 snap";
  const ChildRun run = Run(pack.Path(), keys + " esc");
  EXPECT_EQ(run.exit_code, platform::kExitNormal) << run.error;
  const std::vector<Screen> screens = viewer_test::ParseDumps(run.dumps);
  ASSERT_FALSE(screens.empty());
  EXPECT_TRUE(ScreenHolds(screens.front(), "No Files")) << screens.front().Row(9);
  std::string top_rows;
  for (const Screen& screen : screens) top_rows += screen.Row(1) + "\n";
  EXPECT_NE(top_rows.find("no art was found"), std::string::npos) << top_rows;
}

// Every malformed kind of SAUCE, a description of 10 MiB or of binary bytes, names that
// clash or have no code page 437 form: the program runs, the panel shows clean text.
TEST_F(MadePackRun, MalformedSauceDescriptionsAndNamesAreHarmless) {
  const test_support::TempDir pack("zarne-pack");
  const std::string art = "art\r\n";
  const std::string good = WithSauce(art, "Good", "Vex", "");
  pack.Put("a-cut.ans", good.substr(0, good.size() - 60));
  pack.Put("b-escapes.ans", WithSauce(art, "\x1B[2J\x1B[5;5HRed\x07 alert\r", "\x1B[31mVex\x08",
                                      "\x1B]0;title\x07"));
  pack.Put("c-binary.ans", art + '\x1A' + "SAUCE00" + std::string(121, '\x01'));
  std::string lying = WithSauce(art, "Lies", "Mira", "");
  lying[lying.size() - 128 + 104] = static_cast<char>(255);  // counts 255 comment lines
  pack.Put("d-lying.ans", lying);
  pack.Put("SAME.ANS", "one");
  pack.Put("same.asc", "two");
  pack.Put("\xE2\x86\x90 arrow.ans", "no code page 437 name");
  std::string big_diz(10 << 20, '\xDB');
  big_diz.replace(0, 11, "\x1B[2J\x01\x02\x03BIG ");
  pack.Put("FILE_ID.DIZ", big_diz);
  const auto before = test_support::DirectoryState(pack.Path());
  std::string keys = "wait:1500 snap";
  for (int i = 0; i < 6; ++i) keys += " down snap";
  const ChildRun run = Run(pack.Path(), keys + " esc");
  EXPECT_EQ(run.exit_code, platform::kExitNormal) << run.error;
  const std::vector<Screen> screens = viewer_test::ParseDumps(run.dumps);
  ASSERT_EQ(screens.size(), 8u);
  std::map<std::string, std::string> panel;  // key: artist field, description field
  for (std::size_t i = 0; i + 1 < screens.size(); ++i) {
    const Screen& screen = screens[i];
    const int line = static_cast<int>(i);
    panel[screen.Text(4, 6 + line, 12)] = screen.Text(11, 23, 13) + "|" + screen.Text(33, 23, 46);
    // The browser's frame stands where it stood: no cursor move nor clear got through.
    EXPECT_EQ(screen.Text(1, 22, 1), "\u250C") << i;
  }
  EXPECT_EQ(panel.size(), 7u);
  for (const auto& [key, fields] : panel) {
    EXPECT_EQ(fields.find('\x1B'), std::string::npos) << key;
  }
  EXPECT_EQ(panel["B-ESCA~1.ZAR"], Padded("Vex/0;title", 13) + "|" + Padded("Red alert", 46));
  EXPECT_EQ(panel["A-CUT   .ZAR"], Padded("", 13) + "|" + Padded("a-cut.ans", 46));
  EXPECT_EQ(panel["C-BINARY.ZAR"], Padded("", 13) + "|" + Padded("c-binary.ans", 46));
  EXPECT_EQ(panel.count("SAME    .ZAR") + panel.count("SAME~1  .ZAR"), 2u);
  EXPECT_EQ(test_support::DirectoryState(pack.Path()), before);
  EXPECT_TRUE(NoLayer());
}

// A crowd of downloaded files: every one listed under its alias, in the drive's order.
TEST_F(MadePackRun, ACrowdOfArtFilesIsListed) {
  const test_support::TempDir pack("zarne-crowd");
  const int count = ManyFileCount();
  for (int i = 0; i < count; ++i) {
    pack.Put("piece number " + std::to_string(100000 + i) + ".ans", "art\r\n");
  }
  const ChildRun run = Run(pack.Path(), "snap esc");
  ReportFigures(std::to_string(count) + " art files as found", 0, run);
  EXPECT_EQ(run.exit_code, platform::kExitNormal) << run.error;
  const std::vector<Screen> screens = viewer_test::ParseDumps(run.dumps);
  ASSERT_FALSE(screens.empty());
  // Byte order of the names; their aliases number in the same order.
  EXPECT_EQ(screens.front().Text(4, 6, 12), "PIECEN~1.ZAR");
  EXPECT_EQ(screens.front().Text(4, 18, 12), "PIECE~13.ZAR");
  EXPECT_EQ(screens.front().Text(33, 23, 46), Padded("piece number 100000.ans", 46));
}

}  // namespace
}  // namespace hostile_test
