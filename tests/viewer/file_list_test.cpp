// The file key, the list on disk and the window loaded from it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "packdata/pack_files.hpp"
#include "platform/dos_directory.hpp"
#include "tests/viewer/viewer_fixture.hpp"
#include "viewer/file_list.hpp"
#include "viewer/viewer_state.hpp"

namespace {

using viewer_test::FixturePack;
using viewer_test::KeysInDirectoryOrder;

struct KeyCase {
  std::string name;
  std::string key;
};

TEST(FileKey, PadsNameToEightAndExtensionToFiveAndUpperCases) {
  const std::vector<KeyCase> cases = {
      {"BAR.ANS", "BAR     .ANS "},
      {"A.ANS", "A       .ANS "},
      {"ABCDEFGH.ANS", "ABCDEFGH.ANS "},
      {"mixed.zar", "MIXED   .ZAR "},
      {"NODOT", "NODOT        "},
      {"A.B.C", "A       .B.C "},
      {"\x8E"
       "b.ans",
       "\x8E"
       "B      .ANS "},  // only a to z change case
  };
  for (const KeyCase& c : cases) EXPECT_EQ(viewer::FileKey(c.name), c.key) << c.name;
}

TEST(PadField, CutsOrPadsToLength) {
  EXPECT_EQ(viewer::PadField("", 3), "   ");
  EXPECT_EQ(viewer::PadField("ABC", 3), "ABC");
  EXPECT_EQ(viewer::PadField("ABCDEFGHIJ", 8), "ABCDEFGH");
  EXPECT_EQ(viewer::PadField(".ANS", 5), ".ANS ");
  EXPECT_EQ(viewer::PadField("X", 0), "");
}

// A viewer state whose list file lies in the pack, as the start-up binds it.
struct ListBench {
  explicit ListBench(const FixturePack& pack) : dir(pack.Dir().string()) {
    state.ListFile.Assign(dir, packdata::kListFileName);
    state.ListFile.Rewrite();
    state.GroupMask[0] = 1;
  }
  std::vector<std::string> Window() const {
    std::vector<std::string> keys;
    for (const auto& entry : state.ListWindow) keys.push_back(entry.Str());
    return keys;
  }
  platform::DosDirectory dir;
  viewer::ViewerState state;
};

TEST(BuildList, EmptyWhenNoFileMatches) {
  FixturePack pack;
  pack.AddFile("OTHER.ANS", "x");  // group 10 is not listed
  ListBench bench(pack);
  bench.state.ListWindow[4] = std::string_view("STALE   .ZAR");
  viewer::BuildList(bench.dir, bench.state);
  EXPECT_EQ(bench.state.FileCount, 1);
  EXPECT_EQ(bench.Window(), std::vector<std::string>(13, ""));
  bench.state.ListFile.Close();
  EXPECT_EQ(pack.ReadFile(viewer_test::kListFileHostName), "");
}

TEST(BuildList, NoGroupEnabledGivesEmptyList) {
  FixturePack pack;
  pack.AddFile("ONE.ZAR", "x");
  ListBench bench(pack);
  bench.state.GroupMask.fill(0);
  viewer::BuildList(bench.dir, bench.state);
  EXPECT_EQ(bench.state.FileCount, 1);
  EXPECT_EQ(bench.Window(), std::vector<std::string>(13, ""));
}

TEST(BuildList, WritesThirteenCharacterLinesAndLoadsTheWindow) {
  FixturePack pack;
  for (const char* name : {"ONE.ZAR", "TWO.ZAR", "THREE.ZAR"}) pack.AddFile(name, "x");
  ListBench bench(pack);
  viewer::BuildList(bench.dir, bench.state);
  EXPECT_EQ(bench.state.FileCount, 4);
  std::vector<std::string> expected = KeysInDirectoryOrder(pack, ".ZAR");
  ASSERT_EQ(expected.size(), 3u);
  std::string expected_file;
  for (const std::string& key : expected) expected_file += key + " \r\n";
  expected.resize(13);
  EXPECT_EQ(bench.Window(), expected);
  EXPECT_TRUE(bench.state.ListFile.IsOpen());  // left open for reading
  bench.state.ListFile.Close();
  EXPECT_EQ(pack.ReadFile(viewer_test::kListFileHostName), expected_file);
}

TEST(BuildList, GroupsFollowTableOrderAndOnlyFlagOneLists) {
  FixturePack pack;
  // Made in the opposite order of the table.
  pack.AddFile("Z1.ANS", "x");
  pack.AddFile("Z2.ANS", "x");
  pack.AddFile("M1.MAX", "x");
  pack.AddFile("A1.ACD", "x");
  pack.AddFile("A2.ACD", "x");
  ListBench bench(pack);
  bench.state.GroupMask.fill(0);
  bench.state.GroupMask[9] = 1;  // ANSi
  bench.state.GroupMask[1] = 1;  // ACiD
  bench.state.GroupMask[5] = 2;  // MAX: a flag other than 1 skips the group
  viewer::BuildList(bench.dir, bench.state);
  std::vector<std::string> expected = KeysInDirectoryOrder(pack, ".ACD");
  for (const std::string& key : KeysInDirectoryOrder(pack, ".ANS")) expected.push_back(key);
  expected.resize(13);
  EXPECT_EQ(bench.Window(), expected);
  EXPECT_EQ(bench.state.FileCount, 5);
}

TEST(BuildList, ListsADirectoryThatMatchesAPattern) {
  FixturePack pack;
  std::filesystem::create_directory(pack.Dir() / "FOLDER.ZAR");
  ListBench bench(pack);
  viewer::BuildList(bench.dir, bench.state);
  EXPECT_EQ(bench.Window()[0], "FOLDER  .ZAR");
  EXPECT_EQ(bench.state.FileCount, 2);
}

TEST(BuildList, CountsPastTheEightBitRangeAndRebuildsFromScratch) {
  FixturePack pack;
  for (int i = 0; i < 300; ++i) pack.AddFile("F" + std::to_string(i) + ".ZAR", "x");
  ListBench bench(pack);
  viewer::BuildList(bench.dir, bench.state);
  EXPECT_EQ(bench.state.FileCount, 301);
  viewer::BuildList(bench.dir, bench.state);  // a second build starts anew
  EXPECT_EQ(bench.state.FileCount, 301);
  bench.state.ListFile.Close();
  EXPECT_EQ(pack.ReadFile(viewer_test::kListFileHostName).size(), 300u * 15u);
}

// A list file written by the test, so that its lines are known.
struct LoadCase {
  std::int32_t skip;
  std::vector<std::string> window;
};

TEST(LoadWindow, SkipsLinesAndKeepsEntriesBehindTheEnd) {
  FixturePack pack;
  std::string list;
  for (int i = 1; i <= 20; ++i) {
    list += viewer::FileKey("L" + std::to_string(i) + ".ZAR") + "\r\n";
  }
  pack.AddFile(viewer_test::kListFileHostName, list);
  const auto key = [](int i) {
    return viewer::FileKey("L" + std::to_string(i) + ".ZAR").substr(0, 12);
  };
  const std::string held = "HELD    .ZAR";
  const auto window = [&](int first, int count) {
    std::vector<std::string> w(13, held);
    for (int i = 0; i < count; ++i) w[static_cast<std::size_t>(i)] = key(first + i);
    return w;
  };
  std::vector<std::string> past_end(13, held);
  past_end[0] = "";
  const std::vector<LoadCase> cases = {
      {0, window(1, 13)},   {-5, window(1, 13)}, {1, window(2, 13)}, {7, window(8, 13)},
      {10, window(11, 10)}, {19, window(20, 1)}, {20, past_end},     {500, past_end},
  };
  for (const LoadCase& c : cases) {
    platform::DosDirectory dir(pack.Dir().string());
    viewer::ViewerState state;
    state.ListFile.Assign(dir, packdata::kListFileName);
    for (auto& entry : state.ListWindow) entry = std::string_view(held);
    viewer::LoadWindow(state, c.skip);
    std::vector<std::string> got;
    for (const auto& entry : state.ListWindow) got.push_back(entry.Str());
    EXPECT_EQ(got, c.window) << "skip " << c.skip;
    EXPECT_TRUE(state.ListFile.IsOpen());
  }
}

TEST(LoadWindow, ReadsTwelveCharactersAndStopsAtCtrlZ) {
  FixturePack pack;
  // A long line, a lone line end, a short line, then Ctrl-Z hiding the rest.
  pack.AddFile(viewer_test::kListFileHostName,
               "ABCDEFGHIJKLMNOP\r\n\r\nSHORT\r\n\x1AHIDDEN.ZAR\r\n");
  platform::DosDirectory dir(pack.Dir().string());
  viewer::ViewerState state;
  state.ListFile.Assign(dir, packdata::kListFileName);
  viewer::LoadWindow(state, 0);
  EXPECT_EQ(state.ListWindow[0], std::string_view("ABCDEFGHIJKL"));
  EXPECT_EQ(state.ListWindow[1], std::string_view(""));
  EXPECT_EQ(state.ListWindow[2], std::string_view("SHORT"));
  for (std::size_t i = 3; i < 13; ++i) EXPECT_TRUE(state.ListWindow[i].empty()) << i;
}

}  // namespace
