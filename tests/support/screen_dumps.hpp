#pragma once
// The headless host's screen dumps read back: 52 lines each, a header ("=== t=MS
// cursor=X,Y cursor-visible=yes|no palette=STATE"), 25 rows of 80 characters (code page
// 437 as UTF-8), "--- attributes", and 25 rows of 160 hexadecimal digits.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// One dump of the machine state.
struct Screen {
  std::string header;  // the first line, as written
  std::uint64_t t_ms = 0;
  int cursor_x = 0;
  int cursor_y = 0;
  bool cursor_visible = false;
  std::string palette;
  std::array<std::u32string, 25> rows{};          // 80 characters each
  std::array<std::string, 25> attribute_lines{};  // 160 hexadecimal digits each
  std::array<std::array<std::uint8_t, 80>, 25> attributes{};

  // `length` characters from column x of row y (1-based), as UTF-8.
  std::string Text(int x, int y, int length) const;
  std::string Row(int y) const { return Text(1, y, 80); }
  // Row y without its trailing spaces.
  std::string TrimmedRow(int y) const;
  std::uint8_t Attribute(int x, int y) const {
    return attributes[static_cast<std::size_t>(y - 1)][static_cast<std::size_t>(x - 1)];
  }
};

// A dump text that isn't whole dumps of the layout above; the message says where.
struct DumpError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Every dump in a dump file's text, in order. Throws DumpError for a malformed one, so a
// test reading it fails with the reason.
std::vector<Screen> ParseDumps(std::string_view text);

}  // namespace test_support
