// The info record's stored form, the file key and the built-in artists' coloured names.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "packdata/artist_names.hpp"
#include "packdata/file_key.hpp"
#include "packdata/info_record.hpp"

namespace packdata_test {
namespace {

using packdata::InfoRecord;

TEST(InfoRecord, StoresThreeLengthPrefixedFieldsIn131Bytes) {
  InfoRecord record;
  record.Key = "ART1    .ZAR";
  record.Artist = packdata::ArtistName(2);
  record.Description = "Neon city at dusk";
  const packdata::StoredInfoRecord stored = record.Store();

  EXPECT_EQ(stored[0], 12);
  EXPECT_EQ(std::string(stored.begin() + 1, stored.begin() + 13), "ART1    .ZAR");
  const std::string_view artist = packdata::ArtistName(2);
  EXPECT_EQ(stored[13], artist.size());
  EXPECT_EQ(
      std::string(stored.begin() + 14, stored.begin() + 14 + static_cast<long>(artist.size())),
      artist);
  EXPECT_EQ(stored[84], 17);
  EXPECT_EQ(std::string(stored.begin() + 85, stored.begin() + 85 + 17), "Neon city at dusk");

  const InfoRecord loaded = InfoRecord::Load(stored);
  EXPECT_EQ(loaded.Key, record.Key);
  EXPECT_EQ(loaded.Artist, record.Artist);
  EXPECT_EQ(loaded.Description, record.Description);
}

TEST(InfoRecord, LongValuesKeepTheirFirstCharactersAndFullFieldsFill) {
  InfoRecord record;
  record.Key = "ABCDEFGH.ZARX";
  const std::string long_artist(80, 'a');
  const std::string long_description = std::string(46, 'd').append("dropped");
  record.Artist = long_artist;
  record.Description = long_description;
  const packdata::StoredInfoRecord stored = record.Store();
  EXPECT_EQ(stored[0], 12);
  EXPECT_EQ(stored[13], 70);
  EXPECT_EQ(stored[84], 46);
  EXPECT_EQ(stored[130], 'd');
  const InfoRecord loaded = InfoRecord::Load(stored);
  EXPECT_EQ(loaded.Key, "ABCDEFGH.ZAR");
  EXPECT_EQ(loaded.Artist, std::string(70, 'a'));
  EXPECT_EQ(loaded.Description, std::string(46, 'd'));
}

// Bytes behind a field's length carry no meaning, and a length byte beyond the field's
// room (a damaged database) reads no further than the field.
TEST(InfoRecord, LoadIgnoresBytesBehindTheLengthsAndHoldsBadLengthsToTheField) {
  packdata::StoredInfoRecord stored{};
  stored.fill('#');
  stored[0] = 3;
  stored[13] = 255;
  stored[84] = 0;
  const InfoRecord loaded = InfoRecord::Load(stored);
  EXPECT_EQ(loaded.Key, "###");
  EXPECT_EQ(loaded.Artist.size(), 70u);
  EXPECT_TRUE(loaded.Description.empty());
}

TEST(FileKeyOf, PadsNameAndExtensionIntoTwelveColumns) {
  struct Case {
    std::string name;
    std::string key;
  };
  const std::vector<Case> cases = {
      {"ART1.ZAR", "ART1    .ZAR"}, {"A.ZAR", "A       .ZAR"}, {"ABCDEFGH.ZAR", "ABCDEFGH.ZAR"},
      {"low.zar", "LOW     .ZAR"},  {"NOEXT", "NOEXT       "}, {"X.Z", "X       .Z  "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(packdata::FileKeyOf(c.name).View(), c.key) << c.name;
  }
}

// Splits a coloured name into its colour sequences and the letters behind each.
struct Group {
  std::string sequence;
  std::string letters;
};
std::vector<Group> GroupsOf(std::string_view coloured) {
  std::vector<Group> groups;
  std::size_t i = 0;
  while (i < coloured.size()) {
    EXPECT_EQ(coloured[i], '\x1B') << "letters outside a group at " << i;
    const std::size_t end = coloured.find('m', i);
    EXPECT_NE(end, std::string_view::npos);
    Group group{std::string(coloured.substr(i, end + 1 - i)), ""};
    i = end + 1;
    while (i < coloured.size() && coloured[i] != '\x1B') group.letters.push_back(coloured[i++]);
    groups.push_back(group);
  }
  return groups;
}

TEST(ArtistNames, ColourSequencesInTheirOrderAroundGroupsOfOneToThreeLetters) {
  struct Case {
    int number;
    std::string plain;
    std::vector<std::string> sequences;
  };
  const std::vector<Case> cases = {
      {1,
       "Kestrel",
       {"\x1B[0;34m", "\x1B[1m", "\x1B[37m", "\x1B[0m", "\x1B[1;30m", "\x1B[0m", "\x1B[1m"}},
      {2,
       "Pale Orbit",
       {"\x1B[0;1;35m", "\x1B[30m", "\x1B[0;35m", "\x1B[1m", "\x1B[0;35m", "\x1B[1;30m",
        "\x1B[0;35m", "\x1B[1m"}},
      {3,
       "Ninefold",
       {"\x1B[0;1;30m", "\x1B[0;36m", "\x1B[1m", "\x1B[30m", "\x1B[0;36m", "\x1B[1m"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    const std::string_view coloured = packdata::ArtistName(c.number);
    EXPECT_LE(coloured.size(), 70u);
    const std::vector<Group> groups = GroupsOf(coloured);
    ASSERT_EQ(groups.size(), c.sequences.size() + 1);
    std::string letters;
    for (std::size_t g = 0; g < c.sequences.size(); ++g) {
      EXPECT_EQ(groups[g].sequence, c.sequences[g]) << "group " << g;
      EXPECT_GE(groups[g].letters.size(), 1u) << "group " << g;
      EXPECT_LE(groups[g].letters.size(), 3u) << "group " << g;
      letters += groups[g].letters;
    }
    EXPECT_EQ(groups.back().sequence, "\x1B[0m");
    EXPECT_EQ(groups.back().letters, "");
    EXPECT_EQ(letters, c.plain);
    EXPECT_EQ(packdata::ArtistPlainName(c.number), c.plain);
    EXPECT_EQ(packdata::ArtistNumberOf(coloured), c.number);
  }
  EXPECT_EQ(packdata::ArtistNumberOf("Kestrel"), 0);
  EXPECT_EQ(packdata::ArtistNumberOf(""), 0);
  EXPECT_EQ(packdata::ArtistName(0), "");
  EXPECT_EQ(packdata::ArtistName(4), "");
}

}  // namespace
}  // namespace packdata_test
