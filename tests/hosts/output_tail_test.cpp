// The end message of the real-screen hosts: the printable last lines the program wrote.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/output_tail.hpp"

namespace host_common {
namespace {

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(OutputTail, KeepsThePrintableLastLines) {
  struct Case {
    const char* name;
    std::vector<std::string> writes;
    bool clear_after_first;
    std::string message;
  };
  const Case cases[] = {
      {"a stop", {"ZARNE.DAT not found!", "\r\n"}, false, "ZARNE.DAT not found!\n"},
      {"a run-time error report",
       {"\x1b[0m\r\n", "The program ended in a run-time error.\r\n",
        "Run-time error 2: File not found.\r\n", "Error address 1A2B:3C4D.\r\n"},
       false,
       "The program ended in a run-time error.\nRun-time error 2: File not found.\nError address "
       "1A2B:3C4D.\n"},
      {"only what came after the last wait",
       {"screen text\r\n", "File not encrypted\r\n"},
       true,
       "File not encrypted\n"},
      {"sequences and control codes taken out, code page 437 as UTF-8",
       {"\x1b[1;31mBad\x1b[K \x07tab\x1b]0;x\x1b"
        "7le \x82\r\n"},
       false,
       "Bad tab0;xle \xc3\xa9\n"},
      {"at most four lines", {"1\r\n2\r\n3\r\n4\r\n5\r\n6"}, false, "3\n4\n5\n6\n"},
  };
  for (const Case& c : cases) {
    OutputTail tail;
    for (std::size_t i = 0; i < c.writes.size(); ++i) {
      tail.Append(Bytes(c.writes[i]));
      if (i == 0 && c.clear_after_first) tail.Clear();
    }
    EXPECT_EQ(tail.Message(), c.message) << c.name;
  }
}

TEST(OutputTail, KeepsOnlyTheTailOfLongOutput) {
  OutputTail tail;
  const std::string junk(10000, 'j');
  tail.Append(Bytes(junk));
  for (int i = 0; i < 100; ++i) tail.Append(Bytes("more junk"));
  tail.Append(Bytes("\r\nZARNE.TRN not found!\r\n"));
  EXPECT_EQ(tail.Message().substr(tail.Message().rfind('\n', tail.Message().size() - 2) + 1),
            "ZARNE.TRN not found!\n");
  EXPECT_LE(tail.Message().size(), 2 * OutputTail::kKeptBytes);
}

}  // namespace
}  // namespace host_common
