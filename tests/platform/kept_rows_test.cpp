// The rows the console driver keeps as they scroll off the top: which writes keep rows,
// which clear them, and the bound on how many are kept.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.hpp"
#include "platform/pc.hpp"

namespace platform {
namespace {

// "L" and the number, on lines of their own.
std::string NumberedLines(int first, int count) {
  std::string text;
  for (int i = first; i < first + count; ++i) text += "L" + std::to_string(i) + "\r\n";
  return text;
}

std::string KeptText(const KeptRows& kept, std::size_t index, std::size_t length) {
  const auto row = kept.Row(index);
  std::string text;
  for (std::size_t x = 0; x < length; ++x) text.push_back(static_cast<char>(row[2 * x]));
  return text;
}

struct KeepCase {
  const char* name;
  std::function<void(Pc&)> program;
  std::size_t kept;
  std::string oldest;  // the oldest kept row's first characters
};

TEST(KeptRows, ScrollingKeepsTheRowsThatLeaveTheTopAndClearingForgetsThem) {
  const std::vector<KeepCase> cases = {
      {"30 lines: the cursor ends on row 25, six rows went",
       [](Pc& pc) { pc.Write(NumberedLines(1, 30)); }, 6, "L1 "},
      {"a line feed at row 25 after a cursor place",
       [](Pc& pc) { pc.Write("top\x1b[25;1Hbottom\n\n"); }, 2, "top"},
      {"the attribute comes along",
       [](Pc& pc) { pc.Write("\x1b[1;44mX\x1b[0m" + NumberedLines(1, 25)); }, 1, "XL1"},
      {"ESC[2J forgets",
       [](Pc& pc) { pc.Write(NumberedLines(1, 40) + "\x1b[2J" + NumberedLines(1, 26)); }, 2, "L1 "},
      {"ESC[J with any parameter forgets",
       [](Pc& pc) { pc.Write(NumberedLines(1, 40) + "\x1b[J"); }, 0, ""},
      {"a switch to mode 3 forgets", [](Pc& pc) { pc.Write(NumberedLines(1, 40) + "\x1b[=3h"); }, 0,
       ""},
      {"the run time's ClrScr forgets",
       [](Pc& pc) {
         pc.Write(NumberedLines(1, 40));
         pc.ClrScr();
       },
       0, ""},
      {"erasing a line keeps them", [](Pc& pc) { pc.Write(NumberedLines(1, 40) + "\x1b[K\x1b[H"); },
       16, "L1 "},
      {"the last 10,000 are kept", [](Pc& pc) { pc.Write(NumberedLines(1, 10'030)); }, 10'000,
       "L7 "},
  };
  for (const KeepCase& c : cases) {
    std::size_t kept = 0;
    std::string oldest;
    const auto result = headless::RunSession("", ".", [&](Pc& pc) {
      c.program(pc);
      const KeptRows& rows = pc.Console().Kept();
      kept = rows.Count();
      if (kept > 0) oldest = KeptText(rows, 0, c.oldest.size());
    });
    EXPECT_EQ(result.exit_code, 0) << c.name;
    EXPECT_EQ(kept, c.kept) << c.name;
    EXPECT_EQ(oldest, c.oldest) << c.name;
  }
}

TEST(KeptRows, KeepsRowsInOrderAndCellAttributes) {
  std::vector<std::string> rows;
  std::uint8_t attribute = 0;
  headless::RunSession("", ".", [&](Pc& pc) {
    pc.Write("\x1b[31m" + NumberedLines(1, 60));
    const KeptRows& kept = pc.Console().Kept();
    for (std::size_t i = 0; i < kept.Count(); ++i) rows.push_back(KeptText(kept, i, 3));
    attribute = kept.Row(0)[1];
  });
  ASSERT_EQ(rows.size(), 36u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].substr(0, 2 + (i + 1 >= 10)), "L" + std::to_string(i + 1)) << i;
  }
  EXPECT_EQ(attribute, 0x04);  // red on black
}

}  // namespace
}  // namespace platform
