// The console driver as scripts: each case pushes bytes into a driver on a power-on screen
// and states the whole screen, the cursor, the attribute and the saved place it must
// leave. Cells a case does not name must still be spaces in 0x07.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_driver.hpp"
#include "platform/cp437.hpp"
#include "platform/screen_buffer.hpp"
#include "tests/platform/driver_state.hpp"

namespace platform {
namespace {

using namespace std::string_literals;

// Characters written from column x, row y on, running on into the next rows.
struct Text {
  int x = 1;
  int y = 1;
  std::string chars{};
};

// `count` cells from column x, row y on, in one attribute.
struct Attributes {
  int x = 1;
  int y = 1;
  int count = 1;
  std::uint8_t attribute = 0x07;
};

struct DriverCase {
  std::string title{};
  std::string bytes{};
  std::vector<Text> text{};
  std::vector<Attributes> attributes{};
  CursorPosition cursor{};
  std::uint8_t attribute = 0x07;
  CursorPosition saved{};
};

// Failures name the case by its title.
void PrintTo(const DriverCase& c, std::ostream* out) { *out << c.title; }

std::string Repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

int CellOf(int x, int y) { return (y - 1) * kColumns + (x - 1); }

ScreenBuffer ExpectedScreen(const DriverCase& c) {
  ScreenBuffer screen;
  auto& bytes = screen.MutableBytes();
  for (const Text& t : c.text) {
    for (std::size_t i = 0; i < t.chars.size(); ++i) {
      bytes[2 * (static_cast<std::size_t>(CellOf(t.x, t.y)) + i)] =
          static_cast<std::uint8_t>(t.chars[i]);
    }
  }
  for (const Attributes& a : c.attributes) {
    for (int i = 0; i < a.count; ++i) {
      bytes[2 * static_cast<std::size_t>(CellOf(a.x, a.y) + i) + 1] = a.attribute;
    }
  }
  return screen;
}

std::string RowText(const ScreenBuffer& screen, int y) {
  std::string row;
  for (int x = 1; x <= kColumns; ++x) row += static_cast<char>(screen.Character(x, y));
  return Cp437ToUtf8(row);
}

std::string RowAttributes(const ScreenBuffer& screen, int y) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string row;
  for (int x = 1; x <= kColumns; ++x) {
    row += kHex[screen.Attribute(x, y) >> 4];
    row += kHex[screen.Attribute(x, y) & 0xF];
  }
  return row;
}

// The rows that differ, as text and attributes, for a failure message.
std::string ScreenDifference(const ScreenBuffer& got, const ScreenBuffer& want) {
  std::string out;
  for (int y = 1; y <= kRows; ++y) {
    const std::string got_text = RowText(got, y);
    const std::string want_text = RowText(want, y);
    const std::string got_attributes = RowAttributes(got, y);
    const std::string want_attributes = RowAttributes(want, y);
    if (got_text == want_text && got_attributes == want_attributes) continue;
    out += "row " + std::to_string(y) + "\n  got  |" + got_text + "|\n  want |" + want_text +
           "|\n  got  " + got_attributes + "\n  want " + want_attributes + "\n";
  }
  return out;
}

// Pushes the bytes in writes of the given sizes; the last write takes the rest.
DriverState Drive(std::string_view bytes, const std::vector<std::size_t>& write_sizes = {}) {
  DriverState state;
  ConsoleDriver driver(state.screen);
  for (const std::size_t size : write_sizes) {
    const std::size_t n = std::min(size, bytes.size());
    driver.Write(bytes.substr(0, n));
    bytes.remove_prefix(n);
  }
  driver.Write(bytes);
  state.Capture(driver);
  return state;
}

std::string Describe(CursorPosition p) {
  return std::to_string(p.x) + "," + std::to_string(p.y);
}

const std::string kRed = "\033[31m";
const std::string kBlueBackground = "\033[44m";

const std::vector<DriverCase>& Cases() {
  static const std::vector<DriverCase> cases = {
      // --- text and control bytes
      {.title = "text is drawn in light grey and moves the cursor on",
       .bytes = "Hello",
       .text = {{1, 1, "Hello"}},
       .cursor = {6, 1}},
      {.title = "bytes 0, 26, 127, 255 and control codes without a job are glyphs",
       .bytes = "\x00\x01\x1a\x7f\xff\x0b\x0c\x1b"s "X",
       .text = {{1, 1, "\x00\x01\x1a\x7f\xff\x0b\x0c\x1b"s "X"}},
       .cursor = {10, 1}},
      {.title = "BEL is not drawn and does not move the cursor",
       .bytes = "a\ab",
       .text = {{1, 1, "ab"}},
       .cursor = {3, 1}},
      {.title = "CR returns to column 1 of the same row",
       .bytes = "abc\rX",
       .text = {{1, 1, "Xbc"}},
       .cursor = {2, 1}},
      {.title = "a bare LF goes down one row and keeps the column",
       .bytes = "ab\ncd",
       .text = {{1, 1, "ab"}, {3, 2, "cd"}},
       .cursor = {5, 2}},
      {.title = "CR LF starts the next line",
       .bytes = "ab\r\ncd",
       .text = {{1, 1, "ab"}, {1, 2, "cd"}},
       .cursor = {3, 2}},
      {.title = "BS moves left without erasing and stops at column 1",
       .bytes = "ab\b\b\bX",
       .text = {{1, 1, "Xb"}},
       .cursor = {2, 1}},
      {.title = "BS at column 1 does not go back to the row above",
       .bytes = "ab\r\n\bX",
       .text = {{1, 1, "ab"}, {1, 2, "X"}},
       .cursor = {2, 2}},
      {.title = "TAB writes spaces in the current attribute up to the next stop",
       .bytes = kBlueBackground + "a\tb",
       .text = {{1, 1, "a       b"}},
       .attributes = {{1, 1, 9, 0x17}},
       .cursor = {10, 1},
       .attribute = 0x17},
      {.title = "TAB on a stop goes on to the next stop",
       .bytes = "\033[1;9H\tX",
       .text = {{17, 1, "X"}},
       .cursor = {18, 1}},
      {.title = "TAB from column 73 on ends at column 1 of the next row",
       .bytes = "\033[1;75H\tX",
       .text = {{1, 2, "X"}},
       .cursor = {2, 2}},
      {.title = "TAB over text overwrites it with spaces",
       .bytes = "abcdefgh\r\tZ\rx\t",
       .text = {{1, 1, "x       Z"}},
       .cursor = {9, 1}},

      // --- wrap and scroll
      {.title = "a draw at column 80 moves the cursor to column 1 of the next row at once",
       .bytes = "\033[1;80HA",
       .text = {{80, 1, "A"}},
       .cursor = {1, 2}},
      {.title = "80 glyphs followed by CR LF leave a blank row",
       .bytes = Repeat("x", 80) + "\r\nY",
       .text = {{1, 1, Repeat("x", 80)}, {1, 3, "Y"}},
       .cursor = {2, 3}},
      {.title = "a draw at column 80, row 25 scrolls the screen up",
       .bytes = "A\r\nB\033[25;80HZ",
       .text = {{1, 1, "B"}, {80, 24, "Z"}},
       .cursor = {1, 25}},
      {.title = "LF at row 25 scrolls; the new row is blank in the current attribute",
       .bytes = "top\033[25;1H" + kBlueBackground + "last\n",
       .text = {{1, 24, "last"}},
       .attributes = {{1, 24, 4, 0x17}, {1, 25, 80, 0x17}},
       .cursor = {5, 25},
       .attribute = 0x17},
      {.title = "text running past row 25 keeps scrolling",
       .bytes = "\033[24;1H" + Repeat("a", 80) + Repeat("b", 80) + Repeat("c", 3),
       .text = {{1, 23, Repeat("a", 80)}, {1, 24, Repeat("b", 80)}, {1, 25, "ccc"}},
       .cursor = {4, 25}},

      // --- cursor position and moves
      {.title = "CUP takes row then column", .bytes = "\033[10;20H", .cursor = {20, 10}},
      {.title = "CUP: a missing row is 1", .bytes = "\033[5;5H\033[;20H", .cursor = {20, 1}},
      {.title = "CUP: a missing column is 1", .bytes = "\033[5;5H\033[10H", .cursor = {1, 10}},
      {.title = "CUP without parameters homes", .bytes = "\033[5;5H\033[H", .cursor = {1, 1}},
      {.title = "HVP: 0 means 1", .bytes = "\033[5;5H\033[0;0f", .cursor = {1, 1}},
      {.title = "CUP off the screen is clamped", .bytes = "\033[99;999H", .cursor = {80, 25}},
      {.title = "CUU moves up by n", .bytes = "\033[5;5H\033[2A", .cursor = {5, 3}},
      {.title = "CUU: missing and 0 mean 1", .bytes = "\033[5;5H\033[A\033[0A", .cursor = {5, 3}},
      {.title = "CUU stops at row 1", .bytes = "\033[5;5H\033[99A", .cursor = {5, 1}},
      {.title = "CUD stops at row 25 and never scrolls",
       .bytes = "top\033[20;1H\033[9B\033[B",
       .text = {{1, 1, "top"}},
       .cursor = {1, 25}},
      {.title = "CUF: missing and 0 mean 1", .bytes = "\033[C\033[0C\033[3C", .cursor = {6, 1}},
      {.title = "CUF stops at column 80", .bytes = "\033[5C\033[100C", .cursor = {80, 1}},
      {.title = "CUB: n columns left, never past column 1",
       .bytes = "\033[1;30H\033[12D\033[1D\033[D",
       .cursor = {16, 1}},
      {.title = "CUB far past column 1 stops there",
       .bytes = "\033[1;30H\033[255D",
       .cursor = {1, 1}},
      {.title = "CUF skips cells without drawing",
       .bytes = kBlueBackground + "a\033[3Cb",
       .text = {{1, 1, "a"}, {5, 1, "b"}},
       .attributes = {{1, 1, 1, 0x17}, {5, 1, 1, 0x17}},
       .cursor = {6, 1},
       .attribute = 0x17},

      // --- save and restore
      {.title = "restore before any save returns to (1,1)",
       .bytes = "\033[10;10H\033[u",
       .cursor = {1, 1}},
      {.title = "one save serves any number of restores",
       .bytes = "\033[3;4H\033[s\033[20;20H\033[u\033[9;9HX\033[uY",
       .text = {{9, 9, "X"}, {4, 3, "Y"}},
       .cursor = {5, 3},
       .saved = {4, 3}},
      {.title = "a later save replaces the earlier one",
       .bytes = "\033[3;4H\033[s\033[7;8H\033[s\033[H\033[u",
       .cursor = {8, 7},
       .saved = {8, 7}},

      // --- erase
      {.title = "2J clears the screen in the current attribute and homes",
       .bytes = "abc\r\ndef" + kBlueBackground + "\033[2J",
       .attributes = {{1, 1, kCells, 0x17}},
       .cursor = {1, 1},
       .attribute = 0x17},
      {.title = "J without a parameter also clears the whole screen",
       .bytes = "abc\r\ndef\033[J",
       .cursor = {1, 1}},
      {.title = "1J also clears the whole screen",
       .bytes = "abc\r\ndef\033[1J",
       .cursor = {1, 1}},
      {.title = "K erases from the cursor to column 80 in the current attribute",
       .bytes = "abcdef\r\nxyz\033[1;3H\033[41m\033[K",
       .text = {{1, 1, "ab"}, {1, 2, "xyz"}},
       .attributes = {{3, 1, 78, 0x47}},
       .cursor = {3, 1},
       .attribute = 0x47},
      {.title = "K with any parameter erases to the end of the line",
       .bytes = "abcdef\033[1;3H\033[2K\033[1;5H\033[1K",
       .text = {{1, 1, "ab"}},
       .cursor = {5, 1}},
      {.title = "K at column 80 erases one cell",
       .bytes = "\033[1;79Hab\033[A\033[80C\033[K",
       .text = {{79, 1, "a"}},
       .cursor = {80, 1}},

      // --- lone ESC
      {.title = "an ESC not followed by '[' is drawn, then the next byte is handled",
       .bytes = "a\033Xb\033\r",
       .text = {{1, 1, "a\033Xb\033"}},
       .cursor = {1, 1}},
      {.title = "ESC ESC [ draws one ESC and starts a sequence",
       .bytes = "\033\033[31mA",
       .text = {{1, 1, "\033A"}},
       .attributes = {{2, 1, 1, 0x04}},
       .cursor = {3, 1},
       .attribute = 0x04},

      // --- swallowed and broken sequences
      {.title = "mode sets with a private leader are swallowed",
       .bytes = "\033[?7hA\033[=7hB\033[?33lC\033[>1cD\033[=3hE",
       .text = {{1, 1, "ABCDE"}},
       .cursor = {6, 1}},
      {.title = "mode sets, status reports and unknown finals are swallowed",
       .bytes = "\033[7hA\033[6nB\033[1;2;3zC\033[3lD\033[1EE",
       .text = {{1, 1, "ABCDE"}},
       .cursor = {6, 1}},
      {.title = "a sequence with a leader, ':' or an intermediate byte does nothing",
       .bytes = "\033[?1;31mA\033[1:31mB\033[1 qC\033[?5H\033[5;5!H",
       .text = {{1, 1, "ABC"}},
       .cursor = {4, 1}},
      {.title = "CR inside a sequence abandons it and returns the carriage",
       .bytes = "xyz\033[1;31\rA",
       .text = {{1, 1, "Ayz"}},
       .cursor = {2, 1}},
      {.title = "LF inside a sequence abandons it and goes down",
       .bytes = "\033[12\nX",
       .text = {{1, 2, "X"}},
       .cursor = {2, 2}},
      {.title = "a glyph inside a sequence abandons it and is drawn",
       .bytes = "\033[31\xdb" "A",
       .text = {{1, 1, "\xdb" "A"}},
       .cursor = {3, 1}},
      {.title = "ESC inside a sequence starts a new one",
       .bytes = "\033[2\033[31mA",
       .text = {{1, 1, "A"}},
       .attributes = {{1, 1, 1, 0x04}},
       .cursor = {2, 1},
       .attribute = 0x04},

      // --- hostile input
      {.title = "thousands of parameters: those past the limit are dropped",
       .bytes = "\033[" + Repeat("1;", 3000) + "31mA",
       .text = {{1, 1, "A"}},
       .attributes = {{1, 1, 1, 0x0F}},
       .cursor = {2, 1},
       .attribute = 0x0F},
      {.title = "huge numbers saturate",
       .bytes = "\033[" + Repeat("9", 2000) + ";99999999999999999999H",
       .cursor = {80, 25}},
      {.title = "a saturated SGR value is unknown and changes nothing",
       .bytes = "\033[1m\033[" + Repeat("3", 1000) + "mA",
       .text = {{1, 1, "A"}},
       .attributes = {{1, 1, 1, 0x0F}},
       .cursor = {2, 1},
       .attribute = 0x0F},
      {.title = "leading zeros do not overflow",
       .bytes = "\033[" + Repeat("0", 3000) + "44mA",
       .text = {{1, 1, "A"}},
       .attributes = {{1, 1, 1, 0x17}},
       .cursor = {2, 1},
       .attribute = 0x17},
      {.title = "an ESC at the very end is held, not drawn",
       .bytes = "A\033",
       .text = {{1, 1, "A"}},
       .cursor = {2, 1}},
      {.title = "a sequence cut at the very end does nothing yet",
       .bytes = "A\033[1;3",
       .text = {{1, 1, "A"}},
       .cursor = {2, 1}},
  };
  return cases;
}

class DriverScript : public ::testing::TestWithParam<DriverCase> {};

TEST_P(DriverScript, LeavesTheScreenCursorAndAttribute) {
  const DriverCase& c = GetParam();
  const DriverState got = Drive(c.bytes);
  const ScreenBuffer want = ExpectedScreen(c);
  EXPECT_EQ(got.screen.Bytes(), want.Bytes()) << ScreenDifference(got.screen, want);
  EXPECT_EQ(got.cursor, c.cursor) << "cursor " << Describe(got.cursor);
  EXPECT_EQ(got.attribute, c.attribute) << "attribute " << int{got.attribute};
  EXPECT_EQ(got.saved, c.saved) << "saved " << Describe(got.saved);
}

// A sequence cut anywhere between two writes goes on with the next write.
TEST_P(DriverScript, SplitIntoTwoWritesAtAnyByteGivesTheSameState) {
  const DriverCase& c = GetParam();
  const DriverState whole = Drive(c.bytes);
  for (std::size_t split = 0; split <= c.bytes.size(); ++split) {
    const DriverState parts = Drive(c.bytes, {split});
    ASSERT_TRUE(parts == whole) << "split at byte " << split << "\n"
                                << ScreenDifference(parts.screen, whole.screen);
  }
}

TEST_P(DriverScript, OneByteAtATimeGivesTheSameState) {
  const DriverCase& c = GetParam();
  const std::vector<std::size_t> single_bytes(c.bytes.size(), 1);
  const DriverState parts = Drive(c.bytes, single_bytes);
  EXPECT_TRUE(parts == Drive(c.bytes)) << ScreenDifference(parts.screen, Drive(c.bytes).screen);
}

std::string CaseName(const ::testing::TestParamInfo<DriverCase>& info) {
  std::string name = std::to_string(info.index) + "_";
  for (const char ch : info.param.title) {
    name += (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')
                ? ch
                : '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Console, DriverScript, ::testing::ValuesIn(Cases()), CaseName);

// --- graphic rendition: the attribute that a sequence leaves, and that text then takes.
struct SgrCase {
  std::string bytes{};
  std::uint8_t attribute = 0x07;
};

TEST(ConsoleDriverSgr, SetsTheAttributeInBiosColourOrder) {
  const std::vector<SgrCase> cases = {
      {"\033[1;32;44m\033[m", 0x07},     // a missing parameter is 0
      {"\033[1;32;44m\033[0m", 0x07},    // reset: light grey on black, not bright
      {"\033[1m", 0x0F},                 // bright is bit 3
      {"\033[30m", 0x00},                // ANSI black, red, green, yellow, blue,
      {"\033[31m", 0x04},                // magenta, cyan, white become the BIOS
      {"\033[32m", 0x02},                // colours 0, 4, 2, 6, 1, 5, 3, 7
      {"\033[33m", 0x06},
      {"\033[34m", 0x01},
      {"\033[35m", 0x05},
      {"\033[36m", 0x03},
      {"\033[37m", 0x07},
      {"\033[41m", 0x47},                // backgrounds in the high nibble
      {"\033[43m", 0x67},
      {"\033[44m", 0x17},
      {"\033[46m", 0x37},
      {"\033[1;34m", 0x09},
      {"\033[1m\033[36m", 0x0B},         // bright stays through a colour change
      {"\033[0;1;31m", 0x0C},
      {"\033[1;0;31m", 0x04},            // left to right
      {"\033[31;0m", 0x07},
      {"\033[31m\033[42m", 0x24},        // a colour changes only its own half
      {"\033[5m", 0x87},                 // blink is bit 7
      {"\033[5;1;44;33m", 0x9E},
      {"\033[7m", 0x70},                 // reverse swaps the colours
      {"\033[1;7m", 0x78},               // bright stays with the foreground
      {"\033[7;31;42m", 0x42},
      {"\033[31;42;7m", 0x42},
      {"\033[8m", 0x00},                 // concealed: foreground as the background
      {"\033[1;8;44m", 0x11},
      {"\033[4m", 0x07},                 // underline does not show on a colour screen
      {"\033[1;31;39m", 0x0F},           // default foreground
      {"\033[44;49m", 0x07},             // default background
      {"\033[;1m", 0x0F},                // missing first parameter: 0, then 1
      {"\033[1;m", 0x07},                // missing last parameter: 0
      {"\033[38;5;196m", 0x87},          // read one by one: 38 unknown, 5 blink
      {"\033[22m\033[90m\033[3m", 0x07},  // unknown values change nothing
  };
  for (const SgrCase& c : cases) {
    const DriverState got = Drive(c.bytes + "A");
    EXPECT_EQ(int{got.attribute}, int{c.attribute}) << Cp437ToUtf8(c.bytes);
    EXPECT_EQ(int{got.screen.Attribute(1, 1)}, int{c.attribute}) << Cp437ToUtf8(c.bytes);
    EXPECT_EQ(got.screen.Attribute(2, 1), 0x07) << Cp437ToUtf8(c.bytes);
  }
}

// --- the run time's cursor placement moves the same cursor.
TEST(ConsoleDriverCursor, SetCursorPlacesInsideTheScreenAndIgnoresOutside) {
  ScreenBuffer screen;
  ConsoleDriver driver(screen);
  driver.SetCursor(80, 25);
  EXPECT_EQ(driver.Cursor(), (CursorPosition{80, 25}));
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{
           {0, 5}, {81, 5}, {5, 0}, {5, 26}, {-1, -1}, {1000000, 1}}) {
    driver.SetCursor(x, y);
    EXPECT_EQ(driver.Cursor(), (CursorPosition{80, 25})) << x << "," << y;
  }
  driver.SetCursor(10, 3);
  driver.Write("\033[sA");
  EXPECT_EQ(screen.Character(10, 3), 'A');
  EXPECT_EQ(driver.SavedPosition(), (CursorPosition{10, 3}));
}

// A cell written straight into the buffer is covered by a later draw, and covers an
// earlier one: both paths write the same cells.
TEST(ConsoleDriverCursor, DirectCellWritesAndDrawsShareTheScreen) {
  ScreenBuffer screen;
  ConsoleDriver driver(screen);
  driver.Write("ab");
  screen.SetCell(CellOf(2, 1), 'Z', 0x4E);
  screen.SetCell(CellOf(3, 1), 'Y', 0x4E);
  driver.Write("c");
  EXPECT_EQ(RowText(screen, 1).substr(0, 3), "aZc");
  EXPECT_EQ(screen.Attribute(2, 1), 0x4E);
  EXPECT_EQ(screen.Attribute(3, 1), 0x07);
}

}  // namespace
}  // namespace platform
