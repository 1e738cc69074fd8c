// Real art through DOS's console output and the driver: every file of the shared art
// corpus, drawn as the file display sends it (its bytes up to the first 26). Skipped where
// the corpus is absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/console_driver.hpp"
#include "platform/console_output.hpp"
#include "platform/screen_buffer.hpp"
#include "tests/platform/driver_state.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = fs::path(ZARNE_SHARED_DIR) / "art-corpus";

std::string ReadUpToEndOfText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return bytes.substr(0, bytes.find('\x1a'));
}

std::vector<fs::path> ArtFiles() {
  std::vector<fs::path> files;
  if (!fs::is_directory(kCorpus)) return files;
  for (const auto& entry : fs::directory_iterator(kCorpus)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name != "README.md" && name != "SOURCES.tsv") {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Draws the bytes in writes whose sizes cycle through `sizes` (empty: one write).
DriverState Draw(std::string_view bytes, const std::vector<std::size_t>& sizes = {},
                 ConsolePath path = ConsolePath::kFast) {
  DriverState drawn;
  ConsoleDriver driver(drawn.screen, nullptr, path);
  ConsoleOutput output(driver);
  for (std::size_t i = 0; !sizes.empty() && !bytes.empty(); ++i) {
    const std::size_t n = std::min(sizes[i % sizes.size()], bytes.size());
    output.Write(bytes.substr(0, n));
    bytes.remove_prefix(n);
  }
  output.Write(bytes);
  drawn.Capture(driver);
  return drawn;
}

// Real art through the fast path and through the plain rules alone, in single bytes (the
// fast path then meets every token at a write's end) and in the viewer's line-sized writes.
TEST(ConsoleCorpus, EveryFileDrawsAlikeOnTheFastPathAndThePlainRules) {
  const std::vector<fs::path> files = ArtFiles();
  if (files.empty()) GTEST_SKIP() << "no art corpus at " << kCorpus;
  for (const fs::path& file : files) {
    const std::string bytes = ReadUpToEndOfText(file);
    const DriverState plain = Draw(bytes, {}, ConsolePath::kPlainRules);
    for (const auto& sizes : std::vector<std::vector<std::size_t>>{{}, {1}, {150, 7, 300}}) {
      EXPECT_TRUE(Draw(bytes, sizes) == plain) << file.filename();
    }
  }
}

TEST(ConsoleCorpus, EveryFileDrawsAlikeInAnyPiecesOfWrites) {
  const std::vector<fs::path> files = ArtFiles();
  if (files.empty()) GTEST_SKIP() << "no art corpus at " << kCorpus;
  const std::vector<std::vector<std::size_t>> pieces = {
      {1}, {4096}, {3, 1, 4, 1, 5, 9, 2, 6}, {79, 80, 81}};
  for (const fs::path& file : files) {
    const std::string bytes = ReadUpToEndOfText(file);
    const DriverState whole = Draw(bytes);
    for (const auto& sizes : pieces) {
      EXPECT_TRUE(Draw(bytes, sizes) == whole)
          << file.filename() << " in writes of " << sizes.front() << ", ...";
    }
  }
}

// SOURCES.tsv gives, as final_cursor, the 0-based row and column where a renderer without
// the 25-row limit leaves the cursor. Where a file holds none of the bytes in which such a
// renderer and DOS part ways (a bare LF, an ESC without '[', a SAUCE record before any 26),
// the driver must end at the same place, its row held at 25 by the scrolling.
TEST(ConsoleCorpus, FinalCursorAgreesWithTheCorpusNotes) {
  std::ifstream notes(kCorpus / "SOURCES.tsv");
  if (!notes) GTEST_SKIP() << "no art corpus at " << kCorpus;
  std::string line;
  std::getline(notes, line);
  std::map<std::string, std::size_t> column;
  {
    std::istringstream header(line);
    std::string name;
    for (std::size_t i = 0; std::getline(header, name, '\t'); ++i) column[name] = i;
  }
  ASSERT_TRUE(column.count("file") && column.count("final_cursor") && column.count("hazards"));
  int checked = 0;
  while (std::getline(notes, line)) {
    std::vector<std::string> fields;
    std::istringstream row(line);
    for (std::string field; std::getline(row, field, '\t');) fields.push_back(field);
    if (fields.size() <= std::max({column["file"], column["final_cursor"], column["hazards"]})) {
      continue;
    }
    const std::string& hazards = fields[column["hazards"]];
    const std::string& final_cursor = fields[column["final_cursor"]];
    if (hazards.find("bare-lf") != std::string::npos ||
        hazards.find("esc-not-csi") != std::string::npos ||
        hazards.find("sauce-no-sub") != std::string::npos ||
        final_cursor.find(',') == std::string::npos) {
      continue;
    }
    const int row0 = std::stoi(final_cursor.substr(0, final_cursor.find(',')));
    const int column0 = std::stoi(final_cursor.substr(final_cursor.find(',') + 1));
    const std::string& file = fields[column["file"]];
    const DriverState drawn = Draw(ReadUpToEndOfText(kCorpus / file));
    EXPECT_EQ(drawn.cursor, (CursorPosition{column0 + 1, std::min(row0 + 1, kRows)}))
        << file << " ends at " << drawn.cursor.x << "," << drawn.cursor.y;
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace platform
