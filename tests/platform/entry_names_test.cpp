// The compact names of a listing: they read, compare and add up as strings do, a host
// name stays where the arena put it however many follow, and neither takes a NUL.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/entry_names.hpp"

namespace {

using platform::DosName;
using platform::HostName;
using platform::NameArena;

TEST(EntryNames, NamesReadAsStringsDo) {
  NameArena arena;
  const HostName host = arena.Add("Sunset over the sea.ans");
  const DosName dos("SUNSET~1.ANS");
  const std::string as_string = host;
  EXPECT_EQ(as_string, "Sunset over the sea.ans");
  EXPECT_EQ(std::string("/pack/") + host, "/pack/Sunset over the sea.ans");
  EXPECT_EQ("'" + dos + "'", "'SUNSET~1.ANS'");
  EXPECT_TRUE(dos == std::string("SUNSET~1.ANS"));
  EXPECT_TRUE(std::string("SUNSET~1.ANS") == dos);
  EXPECT_LT(DosName("A.ZAR"), DosName("B.ZAR"));
  EXPECT_EQ(DosName("ABCDEFGH.ZAR").size(), 12u);
  EXPECT_EQ(DosName().View(), "");
  std::map<std::string, int> by_name;
  by_name[host] = 1;
  EXPECT_EQ(by_name.count("Sunset over the sea.ans"), 1u);
  EXPECT_THROW(DosName("ABCDEFGHI.ZAR"), std::length_error);
  EXPECT_THROW(DosName(std::string("A\0B", 3)), std::length_error);
  EXPECT_THROW(arena.Add(std::string("a\0b", 3)), std::invalid_argument);
}

TEST(EntryNames, AHostNameStaysWhereTheArenaPutIt) {
  NameArena arena;
  std::vector<HostName> names;
  std::vector<std::string> expected;
  for (int i = 0; i < 20000; ++i) {
    // Short names filling blocks, and now and then one longer than a quarter block.
    expected.push_back(i % 997 == 0 ? std::string(20000, static_cast<char>('a' + i % 26))
                                    : "name number " + std::to_string(i));
    names.push_back(arena.Add(expected.back()));
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    ASSERT_EQ(names[i].View(), expected[i]) << i;
    ASSERT_EQ(names[i].c_str()[expected[i].size()], '\0') << i;
  }
}

}  // namespace
