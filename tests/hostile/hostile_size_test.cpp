// Hostile packs by their size: art files without a line end and of endless escape
// sequences, a news text of one endless line and one of nothing but pause bytes, a huge
// info database and a crowded directory. Each runs the program as a child, states what
// the screen shows and what is left on disk, and bounds the child's peak memory against
// the same session on a small pack: memory must not grow with the pack.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/program_end.hpp"
#include "tests/hostile/hostile_support.hpp"
#include "tests/viewer/viewer_fixture.hpp"

namespace hostile_test {
namespace {

namespace fs = std::filesystem;
using viewer_test::FixturePack;
using viewer_test::Screen;

// Growth of the peak memory over the small pack's that counts as constant memory: at most
// half the big files' size (so that holding a big file whole fails), at most 64 MiB, and
// far above what a session allocates anyway.
long MaxGrowthKib() {
  return static_cast<long>(std::min<std::uint64_t>(64 * kMiB, BigFileBytes() / 2) / 1024);
}

// The same key script on a small pack: one short art file, an empty database, a news
// text of one line.
long SmallPackPeakKib(std::string_view keys) {
  FixturePack pack;
  pack.AddFile("ART.ZAR", "small art\r\n");
  const ChildRun run = RunViewerBinary(pack.Dir(), keys);
  EXPECT_EQ(run.exit_code, platform::kExitNormal) << run.error;
  return run.peak_rss_kib;
}

void ExpectConstantMemory(const ChildRun& run, long small_pack_kib) {
  EXPECT_LT(run.peak_rss_kib - small_pack_kib, MaxGrowthKib())
      << "peak " << run.peak_rss_kib << " KiB against " << small_pack_kib << " KiB";
}

// Text, colour codes and unfinished sequences without a single line end, each of the big
// size: the display sends it all and ends on its prompt, and Enter leads back to the
// browser. The wait lets the display run to its end before the snap is taken.
TEST(HostileSize, ArtWithoutALineEndIsShownInConstantMemory) {
  struct Case {
    std::string name;
    std::string lead;     // written once at the start
    std::string pattern;  // then repeated to the big size
  };
  const std::vector<Case> cases = {
      {"text", "", "ABCDEFGHIJ"},
      {"colour codes", "", "\x1B[1;31m"},
      {"one endless parameter", "\x1B[", "9"},
      {"endless separators", "\x1B[", ";"},
  };
  const std::string keys = "enter wait:5000 snap enter esc";
  const long small_pack_kib = SmallPackPeakKib(keys);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixturePack pack;
    const std::uint64_t size = BigFileBytes();
    WriteRepeated(pack.Dir() / "BIG.ZAR", c.pattern, size, c.lead);
    const std::vector<std::string> names_before = NamesIn(pack.Dir());

    const ChildRun run = RunViewerBinary(pack.Dir(), keys);

    ReportFigures("art file, " + c.name, size, run);
    EXPECT_EQ(run.exit_code, platform::kExitNormal) << run.error;
    const std::vector<Screen> screens = viewer_test::ParseDumps(run.dumps);
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].Text(19, 25, 43), "[P] - Pause   [SPACE] [ESC] [ENTER] - Abort");
    if (c.name == "text") {
      EXPECT_EQ(screens[0].Row(1).find_first_not_of("ABCDEFGHIJ"), std::string::npos)
          << screens[0].Row(1);
    }
    EXPECT_EQ(NamesIn(pack.Dir()), names_before);
    ExpectConstantMemory(run, small_pack_kib);
  }
}

// A news text of one endless line scrolls in from its first byte; one of nothing but the
// pause byte 0xF7 keeps the line blank. Both in constant memory, temporary files gone at
// the end.
TEST(HostileSize, EndlessNewsScrollsInConstantMemory) {
  const std::string news_text = "NEWS WITHOUT END, ";
  struct Case {
    std::string name;
    std::string pattern;
  };
  const std::vector<Case> cases = {{"one endless line", news_text}, {"only 0xF7", "\xF7"}};
  const std::string keys = "wait:2500 snap esc";
  const long small_pack_kib = SmallPackPeakKib(keys);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixturePack pack;
    pack.AddFile("ART.ZAR", "art\r\n");
    const std::uint64_t size = BigFileBytes();
    WriteEncryptedRepeated(pack.Dir() / "ZARNE.TRN", c.pattern, size);
    const std::vector<std::string> names_before = NamesIn(pack.Dir());
    const FileDigest news_before = DigestOf(pack.Dir() / "ZARNE.TRN");

    const ChildRun run = RunViewerBinary(pack.Dir(), keys);

    ReportFigures("news, " + c.name, size, run);
    EXPECT_EQ(run.exit_code, platform::kExitNormal) << run.error;
    const std::vector<Screen> screens = viewer_test::ParseDumps(run.dumps);
    ASSERT_EQ(screens.size(), 2u);
    const std::string line = screens[0].Text(1, 1, 78);
    const std::size_t shown = line.find_first_not_of(' ');
    if (c.pattern == news_text) {
      ASSERT_NE(shown, std::string::npos) << "nothing scrolled in";
      std::string news_start;
      while (news_start.size() < line.size()) news_start += news_text;
      EXPECT_EQ(news_start.rfind(line.substr(shown), 0), 0u) << line;
    } else {
      EXPECT_EQ(shown, std::string::npos) << line;
    }
    EXPECT_EQ(NamesIn(pack.Dir()), names_before);
    EXPECT_EQ(DigestOf(pack.Dir() / "ZARNE.TRN"), news_before);
    ExpectConstantMemory(run, small_pack_kib);
  }
}

// An info database of the big size, its one matching record last and a piece of a record
// behind it: every lookup reads it all and shows that record, in constant memory; the
// database is unchanged and its plain copy gone at the end.
TEST(HostileSize, HugeDatabaseIsSearchedInConstantMemory) {
  FixturePack pack;
  pack.AddFile("ART.ZAR", "art\r\n");
  const std::string other = viewer_test::InfoDatabase({{"OTHER   .ZAR", "nobody", "not this"}});
  const std::string last =
      viewer_test::InfoDatabase({{"ART     .ZAR", "\x1B[1;32mKestrel", "the last record wins"}});
  const std::uint64_t records = BigFileBytes() / other.size();
  WriteEncryptedRepeated(pack.Dir() / "ZARNE.DAT", other, records * other.size(), last + "piece");
  const FileDigest database_before = DigestOf(pack.Dir() / "ZARNE.DAT");
  const std::vector<std::string> names_before = NamesIn(pack.Dir());
  // Two lookups: the first drawing, and the drawing after a display.
  const std::string keys = "snap enter enter snap esc";
  const long small_pack_kib = SmallPackPeakKib(keys);

  const ChildRun run = RunViewerBinary(pack.Dir(), keys);

  ReportFigures("info database", database_before.size, run);
  EXPECT_EQ(run.exit_code, platform::kExitNormal) << run.error;
  const std::vector<Screen> screens = viewer_test::ParseDumps(run.dumps);
  ASSERT_EQ(screens.size(), 3u);
  for (const std::size_t i : {0u, 1u}) {
    EXPECT_EQ(screens[i].Text(33, 23, 20), "the last record wins");
    EXPECT_EQ(screens[i].Text(11, 23, 7), "Kestrel");
  }
  EXPECT_EQ(NamesIn(pack.Dir()), names_before);
  EXPECT_EQ(DigestOf(pack.Dir() / "ZARNE.DAT"), database_before);
  ExpectConstantMemory(run, small_pack_kib);
}

// A directory of many art files: the list holds them all on disk, the window shows 13,
// and scrolling past the window's edge reloads it from the list, in constant memory.
TEST(HostileSize, CrowdedDirectoryIsListedInConstantMemory) {
  FixturePack pack;
  const int count = ManyFileCount();
  for (int i = 0; i < count; ++i) {
    std::string name = std::to_string(i);
    name = "F" + std::string(7 - name.size(), '0') + name + ".ZAR";
    std::ofstream(pack.Dir() / name, std::ios::binary) << "art " << i << "\r\n";
  }
  // The drive lists a directory in the byte order of its names.
  std::vector<std::string> order = viewer_test::KeysInDirectoryOrder(pack, ".ZAR");
  std::sort(order.begin(), order.end());
  ASSERT_EQ(order.size(), static_cast<std::size_t>(count));
  const std::vector<std::string> names_before = NamesIn(pack.Dir());
  std::string keys = "snap";
  for (int i = 0; i < 20; ++i) keys += " down";
  keys += " snap esc";
  const long small_pack_kib = SmallPackPeakKib(keys);

  const ChildRun run = RunViewerBinary(pack.Dir(), keys);

  ReportFigures(std::to_string(count) + " art files", 0, run);
  EXPECT_EQ(run.exit_code, platform::kExitNormal) << run.error;
  const std::vector<Screen> screens = viewer_test::ParseDumps(run.dumps);
  ASSERT_EQ(screens.size(), 3u);
  for (int row = 0; row < 13; ++row) {
    EXPECT_EQ(screens[0].Text(4, 6 + row, 12), order[static_cast<std::size_t>(row)]);
    // Twenty steps down: the window holds files 9 to 21, the highlight on the last row.
    EXPECT_EQ(screens[1].Text(4, 6 + row, 12), order[static_cast<std::size_t>(8 + row)]);
  }
  EXPECT_EQ(screens[1].Attribute(4, 18), 0x0D);  // the highlight: bright magenta
  EXPECT_EQ(NamesIn(pack.Dir()), names_before);
  ExpectConstantMemory(run, small_pack_kib);
}

}  // namespace
}  // namespace hostile_test
