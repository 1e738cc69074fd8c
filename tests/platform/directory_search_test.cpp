// The DOS directory search: wildcard matching of 8.3 names, the 8.3 form of host names,
// the directory's order, the attribute mask and the attributes delivered.

#include "platform/directory_search.hpp"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/platform/dos_test_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace attribute = platform::attribute;
using dos_test::TempDir;
using platform::DirectorySearch;
using platform::DosDirectory;
using platform::FoundEntry;

TEST(DosPatternTest, MatchesAsDosDoes) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.ZAR", "ART.ZAR", true},
      {"*.ZAR", "art.zar", true},  // either side in any case
      {"*.zar", "ART.ZAR", true},
      {"*.ZAR", "ART", false},  // no extension is an empty one
      {"*.ZAR", "ART.ZA", false},
      {"*.ZAR", "ART.ZARX", false},  // not 8.3: matches nothing
      {"*.ZA", "ART.ZAR", false},
      {"*.ZA?", "ART.ZA", true},  // '?' takes the end of its part
      {"*.ZA?", "ART.ZAR", true},
      {"*.*", "ART.ZAR", true},
      {"*.*", "ART", true},
      {"*", "ART", true},
      {"*", "ART.ZAR", false},  // no dot: the extension must be empty
      {"*.", "ART", true},
      {"*.", "ART.ZAR", false},
      {"????????.???", "ABCDEFGH.XYZ", true},
      {"????????.???", "A.B", true},
      {"?.ZAR", "AB.ZAR", false},
      {"A?.ZAR", "A.ZAR", true},
      {"A?C.ZAR", "AC.ZAR", false},
      {"A*.ZAR", "ABCDEFGH.ZAR", true},
      {"A*.ZAR", "BA.ZAR", false},
      {"A*X.ZAR", "AB.ZAR", true},  // what follows '*' in its part is dropped
      {"*Z.ZAR", "ART.ZAR", true},
      {"ART.ZAR", "ART.ZAR", true},
      {"ART.ZAR", "ARTS.ZAR", false},
      {"ABCDEFGHIJ.ZAR", "ABCDEFGH.ZAR", true},  // a long pattern part is cut to 8
      {"*.Z*", "X.ZED", true},
      {"*.Z*", "X.AZ", false},
      {"*.\xC2mp", "ZARNE000.\xC2MP", true},  // code page 437 bytes compare as they are
      {"*.\xC2mp", "ZARNE000.\xC3MP", false},
      {"", "ART", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
    EXPECT_EQ(platform::MatchesDosPattern(c.pattern, c.name), c.matches);
  }
}

TEST(DosPatternTest, HostNamesWithAnEightDotThreeForm) {
  const struct {
    const char* host_name;
    std::optional<std::string> dos_name;
  } cases[] = {
      {"art.zar", "ART.ZAR"},
      {"Readme", "README"},
      {"ABCDEFGH.XYZ", "ABCDEFGH.XYZ"},
      {"x", "X"},
      {"ZARNE000.\u252Cmp", "ZARNE000.\xC2MP"},  // UTF-8 back to code page 437
      {"\u00FCber.ans",
       "\x81"
       "BER.ANS"},  // only ASCII letters change case
      {"a-b_c!#$.%&(", "A-B_C!#$.%&("},
      {"ABCDEFGHI.ZAR", std::nullopt},  // name part too long
      {"ART.ZARX", std::nullopt},       // extension too long
      {"a.b.zar", std::nullopt},        // two dots
      {".hidden", std::nullopt},
      {".zar", std::nullopt},
      {"art.", std::nullopt},
      {"sp ace.zar", std::nullopt},
      {"a+b.zar", std::nullopt},
      {"a[1].zar", std::nullopt},
      {"semi;.zar", std::nullopt},
      {"tab\t.zar", std::nullopt},
      {"\u4E2D.zar", std::nullopt},    // no code page 437 form
      {"\xFF\xFE.zar", std::nullopt},  // not UTF-8
      {"\u263A.zar", std::nullopt},    // the glyph of a control code
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host_name);
    EXPECT_EQ(platform::DosNameOf(c.host_name), c.dos_name);
  }
}

std::vector<FoundEntry> SearchAll(const DosDirectory& dir, std::string_view pattern,
                                  std::uint8_t attributes) {
  std::vector<FoundEntry> found;
  DirectorySearch search;
  for (bool more = search.FindFirst(dir, pattern, attributes); more; more = search.FindNext()) {
    found.push_back(search.Entry());
    if (found.size() > 1000) break;
  }
  EXPECT_FALSE(search.FindNext());  // the end stays the end
  return found;
}

std::vector<std::string> NamesOf(const std::vector<FoundEntry>& entries) {
  std::vector<std::string> names;
  for (const FoundEntry& entry : entries) names.push_back(entry.name);
  return names;
}

// The host names of the directory in readdir's order, read here without the search.
std::vector<std::string> HostOrder(const TempDir& temp) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(temp.Str().c_str());
  while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  ::closedir(dir);
  return names;
}

TEST(DirectorySearchTest, DeliversEightDotThreeNamesInTheDirectorysOrder) {
  TempDir temp;
  const std::map<std::string, std::string> dos_name_of = {
      {"one.zar", "ONE.ZAR"},       {"TWO.ZAR", "TWO.ZAR"},           {"Three.Zar", "THREE.ZAR"},
      {"4.zar", "4.ZAR"},           {"f\u00FCnf.zar", "F\x81NF.ZAR"}, {"sechs.zar", "SECHS.ZAR"},
      {"sieben.zar", "SIEBEN.ZAR"}, {"acht.zar", "ACHT.ZAR"},
  };
  for (const auto& [host_name, dos_name] : dos_name_of) temp.Put(host_name, "x");
  for (const char* passed_over : {"toolongname.zar", "a.b.zar", ".hidden.zar", "x.zarr",
                                  "sp ace.zar", "\u4E2D.zar", "other.ans", "noext"}) {
    temp.Put(passed_over, "x");
  }
  fs::create_directory(temp / "sub.zar");

  std::vector<std::string> expected;
  for (const std::string& host_name : HostOrder(temp)) {
    if (const auto it = dos_name_of.find(host_name); it != dos_name_of.end()) {
      expected.push_back(it->second);
    }
  }
  ASSERT_EQ(expected.size(), dos_name_of.size());
  const DosDirectory dir(temp.Str());
  EXPECT_EQ(NamesOf(SearchAll(dir, "*.ZAR", attribute::kArchive)), expected);

  // With the mask of every kind the directory comes too, in its place.
  std::vector<std::string> with_directory;
  for (const std::string& host_name : HostOrder(temp)) {
    if (const auto it = dos_name_of.find(host_name); it != dos_name_of.end()) {
      with_directory.push_back(it->second);
    } else if (host_name == "sub.zar") {
      with_directory.push_back("SUB.ZAR");
    }
  }
  EXPECT_EQ(NamesOf(SearchAll(dir, "*.zar", attribute::kAnyEntry)), with_directory);
}

TEST(DirectorySearchTest, AttributesAndWhatIsPassedOver) {
  TempDir elsewhere;
  elsewhere.Put("TARGET.TXT", "t");
  fs::create_directory(elsewhere / "TARGETDIR");
  TempDir temp;
  temp.Put("FILE.TXT", "f");
  temp.Put("RO.TXT", "r");
  fs::permissions(temp / "RO.TXT", fs::perms::owner_read);
  fs::create_directory(temp / "DIR");
  fs::create_symlink(elsewhere / "TARGET.TXT", temp / "LINK.TXT");
  fs::create_symlink(elsewhere / "TARGETDIR", temp / "DIRLINK");
  fs::create_symlink(elsewhere / "GONE.TXT", temp / "DANGLE.TXT");
  ASSERT_EQ(::mkfifo((temp / "PIPE.TXT").c_str(), 0600), 0);
  const DosDirectory dir(temp.Str());

  std::map<std::string, std::uint8_t> found;
  for (const FoundEntry& entry : SearchAll(dir, "*.*", attribute::kAnyEntry)) {
    EXPECT_TRUE(found.emplace(entry.name, entry.attributes).second) << entry.name;
  }
  const std::map<std::string, std::uint8_t> expected = {
      {"FILE.TXT", attribute::kArchive},  {"RO.TXT", attribute::kArchive | attribute::kReadOnly},
      {"DIR", attribute::kDirectory},     {"LINK.TXT", attribute::kArchive},
      {"DIRLINK", attribute::kDirectory},
  };
  EXPECT_EQ(found, expected);  // no ".", "..", link to nowhere or pipe

  std::set<std::string> files_only;
  for (const FoundEntry& entry : SearchAll(dir, "*.*", attribute::kArchive)) {
    files_only.insert(entry.name);
  }
  EXPECT_EQ(files_only, (std::set<std::string>{"FILE.TXT", "RO.TXT", "LINK.TXT"}));
}

TEST(DirectorySearchTest, FindingNothingIsNoError) {
  TempDir temp;
  temp.Put("ART.ANS", "x");
  DirectorySearch search;
  EXPECT_FALSE(search.FindFirst(DosDirectory(temp.Str()), "*.ZAR", attribute::kAnyEntry));
  EXPECT_FALSE(search.FindNext());
  EXPECT_FALSE(
      search.FindFirst(DosDirectory((temp / "missing").string()), "*.*", attribute::kAnyEntry));
  EXPECT_FALSE(search.FindNext());
  // A search can start again on the same object.
  EXPECT_TRUE(search.FindFirst(DosDirectory(temp.Str()), "*.ANS", attribute::kAnyEntry));
  EXPECT_EQ(search.Entry().name, "ART.ANS");
  EXPECT_FALSE(search.FindNext());
}

}  // namespace
