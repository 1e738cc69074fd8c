#include "hosts/terminal/terminfo_entry.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.hpp"

namespace {

using terminal::HasBackgroundColourErase;
using terminal::TerminfoDirectories;
using test_support::TempDir;

// A compiled entry: the header (magic, name bytes, booleans, and no numbers or strings),
// the names, then the booleans, bce (the 29th) as given.
std::string Entry(int magic, int booleans, bool bce) {
  const std::string names = "test|a test terminal";
  std::string bytes;
  const auto put_short = [&](int value) {
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>((value >> 8) & 0xFF);
  };
  for (const int value : {magic, static_cast<int>(names.size() + 1), booleans, 0, 0, 0}) {
    put_short(value);
  }
  bytes += names;
  bytes += '\0';
  for (int i = 0; i < booleans; ++i) bytes += static_cast<char>(i == 28 ? bce : i % 2);
  return bytes;
}

TEST(TerminfoEntry, BackgroundColourEraseIsReadFromTheEntry) {
  const TempDir dir("zarne-terminfo");
  std::filesystem::create_directories(dir / "t");
  std::filesystem::create_directories(dir / "78");  // 'x' by its hex code
  dir.Put("t/term-bce", Entry(0432, 38, true));
  dir.Put("t/term-nobce", Entry(0432, 38, false));
  dir.Put("t/term-wide", Entry(01036, 38, true));  // 32-bit numbers: same header
  dir.Put("t/term-few", Entry(0432, 20, true));    // booleans end before bce: absent
  dir.Put("t/term-cut", Entry(0432, 38, true).substr(0, 30));
  dir.Put("t/term-bad", std::string(64, 'x'));
  dir.Put("78/xterm-hex", Entry(0432, 38, true));
  ::mkfifo(dir.File("t/term-fifo").c_str(), 0600);  // must not hang the start
  std::filesystem::create_directories(dir / "t" / "term-dir");
  const std::vector<std::string> dirs = {dir.Str()};
  const std::vector<std::pair<std::string, std::optional<bool>>> cases = {
      {"term-bce", true},
      {"term-nobce", false},
      {"term-wide", true},
      {"term-few", false},
      {"term-cut", std::nullopt},
      {"term-bad", std::nullopt},
      {"xterm-hex", true},
      {"term-fifo", std::nullopt},
      {"term-dir", std::nullopt},
      {"term-none", std::nullopt},
      {"", std::nullopt},
      {"../t/term-bce", std::nullopt},  // a name with a path in it is no entry's
  };
  for (const auto& [term, expected] : cases) {
    EXPECT_EQ(HasBackgroundColourErase(term, dirs), expected) << "'" << term << "'";
  }
  // The first directory that has the entry decides.
  const TempDir other("zarne-terminfo");
  std::filesystem::create_directories(other / "t");
  other.Put("t/term-bce", Entry(0432, 38, false));
  EXPECT_EQ(HasBackgroundColourErase("term-bce", {other.Str(), dir.Str()}), false);
}

TEST(TerminfoEntry, DirectoriesComeInTheOrderNcursesSearches) {
  const std::vector<std::string> system = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
  auto expected = std::vector<std::string>{"/t", "/h/.terminfo", "/a"};
  expected.insert(expected.end(), system.begin(), system.end());  // the empty element
  expected.emplace_back("/b");
  expected.insert(expected.end(), system.begin(), system.end());
  EXPECT_EQ(TerminfoDirectories("/t", "/h", "/a::/b"), expected);
  EXPECT_EQ(TerminfoDirectories(nullptr, nullptr, nullptr), system);
}

}  // namespace
