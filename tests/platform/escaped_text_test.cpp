// Text from outside escaped for printing: printable characters stay, the rest is \xNN.

#include "platform/escaped_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EscapedText, KeepsPrintableCharactersAndEscapesEverythingElse) {
  struct Case {
    std::string text;
    std::string escaped;
  };
  const Case cases[] = {
      {"ALPHA.ZAR", "ALPHA.ZAR"},
      {"caf\xC3\xA9 \xE2\x96\x91 \xF0\x9F\x8E\xA8", "caf\xC3\xA9 \xE2\x96\x91 \xF0\x9F\x8E\xA8"},
      {"a\\b", "a\\b"},
      {"\x1B]0;owned\x07.zar", "\\x1B]0;owned\\x07.zar"},  // OSC, BEL
      {"\x1B[2J\r\n\t", "\\x1B[2J\\x0D\\x0A\\x09"},        // CSI, CR, LF, tab
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x7F", "\\x7F"},
      {"\xC2\x9B"
       "31m",
       "\\xC2\\x9B31m"},  // C1 CSI as UTF-8
      {"\x9B"
       "31m",
       "\\x9B31m"},              // C1 CSI as a raw byte
      {"\xC2\xA0", "\xC2\xA0"},  // U+00A0 is printable
      {"\xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80", "\\xC0\\xAF \\xED\\xA0\\x80 \\xF4\\x90\\x80\\x80"},
      {"\xE2\x96", "\\xE2\\x96"},  // cut short
      {"\xFF", "\\xFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::EscapedText(c.text), c.escaped) << c.escaped;
}

}  // namespace
