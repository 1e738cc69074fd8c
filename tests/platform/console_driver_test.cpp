// DOS's console output and the driver as scripts: each case makes writes to standard
// output on a power-on screen and states the whole screen, the cursor, the attribute and
// the saved place they must leave. Cells a case does not name must still be spaces in 0x07.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_driver.hpp"
#include "platform/console_output.hpp"
#include "platform/cp437.hpp"
#include "platform/screen_buffer.hpp"
#include "platform/vga.hpp"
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
  std::vector<std::string> writes{};  // the program's writes, in order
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

constexpr std::array<ConsolePath, 2> kPaths = {ConsolePath::kPlainRules, ConsolePath::kFast};

std::string PathName(ConsolePath path) {
  return path == ConsolePath::kFast ? "fast path" : "plain rules";
}

// Makes the writes in order; the write numbered `cut_write` is made in pieces of the
// sizes given (the last piece takes the rest).
DriverState Drive(const std::vector<std::string>& writes, ConsolePath path,
                  std::size_t cut_write = 0, const std::vector<std::size_t>& piece_sizes = {}) {
  DriverState state;
  ConsoleDriver driver(state.screen, nullptr, path);
  ConsoleOutput output(driver);
  for (std::size_t w = 0; w < writes.size(); ++w) {
    std::string_view bytes = writes[w];
    if (w == cut_write) {
      for (const std::size_t size : piece_sizes) {
        const std::size_t n = std::min(size, bytes.size());
        output.Write(bytes.substr(0, n));
        bytes.remove_prefix(n);
      }
    }
    output.Write(bytes);
  }
  state.Capture(driver);
  return state;
}

// A 26 ends its write, so a write cut after its first 26 is another stream: the cuts
// that must draw alike lie up to that byte.
std::size_t CutsThatDrawAlike(std::string_view write) {
  return std::min(write.find('\x1a'), write.size());
}

std::string Describe(CursorPosition p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

const std::string kRed = "\033[31m";
const std::string kBlueBackground = "\033[44m";

const std::vector<DriverCase>& Cases() {
  static const std::vector<DriverCase> cases = {
      // --- text and control bytes
      {.title = "text is drawn in light grey and moves the cursor on",
       .writes = {"Hello"},
       .text = {{1, 1, "Hello"}},
       .cursor = {6, 1}},
      {.title = "bytes 0, 127, 255 and control codes without a job are glyphs",
       .writes = {"\x00\x01\x7f\xff\x0b\x0c"s
                  "X"},
       .text = {{1, 1,
                 "\x00\x01\x7f\xff\x0b\x0c"s
                 "X"}},
       .cursor = {8, 1}},
      {.title = "BEL is not drawn and does not move the cursor",
       .writes = {"a\ab"},
       .text = {{1, 1, "ab"}},
       .cursor = {3, 1}},
      {.title = "CR returns to column 1 of the same row",
       .writes = {"abc\rX"},
       .text = {{1, 1, "Xbc"}},
       .cursor = {2, 1}},
      {.title = "a bare LF goes down one row and keeps the column",
       .writes = {"ab\ncd"},
       .text = {{1, 1, "ab"}, {3, 2, "cd"}},
       .cursor = {5, 2}},
      {.title = "CR LF starts the next line",
       .writes = {"ab\r\ncd"},
       .text = {{1, 1, "ab"}, {1, 2, "cd"}},
       .cursor = {3, 2}},
      {.title = "BS moves left without erasing and stops at column 1",
       .writes = {"ab\b\b\bX"},
       .text = {{1, 1, "Xb"}},
       .cursor = {2, 1}},
      {.title = "BS at column 1 does not go back to the row above",
       .writes = {"ab\r\n\bX"},
       .text = {{1, 1, "ab"}, {1, 2, "X"}},
       .cursor = {2, 2}},

      // --- DOS's side: end of text and TAB from DOS's own column count
      {.title = "a 26 ends the write; the next write draws on",
       .writes = {"ab\x1a"
                  "cd\r\nxy",
                  "ef"},
       .text = {{1, 1, "abef"}},
       .cursor = {5, 1}},
      {.title = "TAB after colour codes: the sequence's bytes count, its ESC does not",
       .writes = {kBlueBackground + "a\tb"},
       .text = {{1, 1, "a   b"}},
       .attributes = {{1, 1, 5, 0x17}},
       .cursor = {6, 1},
       .attribute = 0x17},
      {.title = "TAB knows nothing of cursor moves",
       .writes = {"\033[1;9H\tX"},
       .text = {{12, 1, "X"}},
       .cursor = {13, 1}},
      {.title = "the column count runs on across the program's own writes",
       .writes = {"abc", "\033[10;1H", "\tX"},
       .text = {{1, 1, "abc"}, {8, 10, "X"}},
       .cursor = {9, 10}},
      {.title = "CR starts the count again and LF does not",
       .writes = {"abcde\r\nab\tX\nabc\tY"},
       .text = {{1, 1, "abcde"}, {1, 2, "ab      X"}, {10, 3, "abc"}, {17, 3, "Y"}},
       .cursor = {18, 3}},
      {.title = "BS counts one down, below 0 too; DEL does not count",
       .writes = {"\b\tX\r\n\x7f\tY"},
       .text = {{2, 1, "X"}, {1, 2, "\x7f"}, {10, 2, "Y"}},
       .cursor = {11, 2}},
      {.title = "TAB spaces wrap like text at column 80",
       .writes = {Repeat("x", 78) + "\tY"},
       .text = {{1, 1, Repeat("x", 78)}, {1, 2, "Y"}},
       .cursor = {2, 2}},
      {.title = "a TAB inside a sequence reaches the driver as spaces, which end it",
       .writes = {"\033[31\tX"},
       .text = {{6, 1, "X"}},
       .cursor = {7, 1}},
      {.title = "a TAB in a quoted string or after a held ESC arrives as spaces (SGR 32)",
       .writes = {"ab\033['\t'mX\033", "\tY"},
       .text = {{1, 1, "abX"}, {9, 1, "Y"}},
       .attributes = {{3, 1, 7, 0x02}},
       .cursor = {10, 1},
       .attribute = 0x02},

      // --- wrap and scroll
      {.title = "a draw at column 80 moves the cursor to column 1 of the next row at once",
       .writes = {"\033[1;80HA"},
       .text = {{80, 1, "A"}},
       .cursor = {1, 2}},
      {.title = "80 glyphs followed by CR LF leave a blank row",
       .writes = {Repeat("x", 80) + "\r\nY"},
       .text = {{1, 1, Repeat("x", 80)}, {1, 3, "Y"}},
       .cursor = {2, 3}},
      {.title = "a draw at column 80, row 25 scrolls the screen up",
       .writes = {"A\r\nB\033[25;80HZ"},
       .text = {{1, 1, "B"}, {80, 24, "Z"}},
       .cursor = {1, 25}},
      {.title = "LF at row 25 scrolls; the new row is blank in the current attribute",
       .writes = {"top\033[25;1H" + kBlueBackground + "last\n"},
       .text = {{1, 24, "last"}},
       .attributes = {{1, 24, 4, 0x17}, {1, 25, 80, 0x17}},
       .cursor = {5, 25},
       .attribute = 0x17},
      {.title = "text running past row 25 keeps scrolling",
       .writes = {"\033[24;1H" + Repeat("a", 80) + Repeat("b", 80) + Repeat("c", 3)},
       .text = {{1, 23, Repeat("a", 80)}, {1, 24, Repeat("b", 80)}, {1, 25, "ccc"}},
       .cursor = {4, 25}},
      {.title = "wrap off: a glyph at column 80 stays there and the next covers it",
       .writes = {"\033[7l\033[1;78Habcd\r\nX\033[?7h\033[2;80HYZ"},
       .text = {{78, 1, "abd"}, {1, 2, "X"}, {80, 2, "Y"}, {1, 3, "Z"}},
       .cursor = {2, 3}},
      {.title = "wrap off: a long run into column 80 ends in its last glyph",
       .writes = {"\033[7l\033[1;70Habcdefghijklmn"},
       .text = {{70, 1, "abcdefghijn"}},
       .cursor = {80, 1}},
      {.title = "wrap off lasts across writes and leaders",
       .writes = {"\033[=7l", "\033[1;80H" + Repeat("q", 100)},
       .text = {{80, 1, "q"}},
       .cursor = {80, 1}},

      // --- cursor position and moves
      {.title = "CUP takes row then column", .writes = {"\033[10;20H"}, .cursor = {20, 10}},
      {.title = "CUP: a missing row is 1", .writes = {"\033[5;5H\033[;20H"}, .cursor = {20, 1}},
      {.title = "CUP: a missing column is 1, whatever came before: '[' clears its slot",
       .writes = {"\033[5;5H\033[1;37m\033[10H"},
       .cursor = {1, 10},
       .attribute = 0x0F},
      {.title = "CUP without parameters homes", .writes = {"\033[5;5H\033[H"}, .cursor = {1, 1}},
      {.title = "HVP: 0 means 1", .writes = {"\033[5;5H\033[0;0f"}, .cursor = {1, 1}},
      {.title = "CUP: a row above 25 leaves the cursor where it is",
       .writes = {"\033[5;5H\033[26;1H\033[99;9f"},
       .cursor = {5, 5}},
      {.title = "CUP: a column above 80 is column 80",
       .writes = {"\033[25;81H"},
       .cursor = {80, 25}},
      {.title = "parameters are bytes: 256 is 0 and 300 is 44",
       .writes = {"\033[5;5H\033[256;300H"},
       .cursor = {44, 1}},
      {.title = "CUU moves up by n", .writes = {"\033[5;5H\033[2A"}, .cursor = {5, 3}},
      {.title = "CUU: missing and 0 mean 1",
       .writes = {"\033[5;5H\033[A\033[0A"},
       .cursor = {5, 3}},
      {.title = "CUU stops at row 1", .writes = {"\033[5;5H\033[99A"}, .cursor = {5, 1}},
      {.title = "CUD stops at row 25 and never scrolls",
       .writes = {"top\033[20;1H\033[9B\033[B"},
       .text = {{1, 1, "top"}},
       .cursor = {1, 25}},
      {.title = "CUF: missing and 0 mean 1", .writes = {"\033[C\033[0C\033[3C"}, .cursor = {6, 1}},
      {.title = "CUF stops at column 80", .writes = {"\033[5C\033[100C"}, .cursor = {80, 1}},
      {.title = "CUB: n columns left, never past column 1",
       .writes = {"\033[1;30H\033[12D\033[1D\033[D"},
       .cursor = {16, 1}},
      {.title = "CUB 255 stops at column 1; 257 is 1",
       .writes = {"\033[1;30H\033[255D\033[1;30H\033[257D"},
       .cursor = {29, 1}},
      {.title = "CUF skips cells without drawing",
       .writes = {kBlueBackground + "a\033[3Cb"},
       .text = {{1, 1, "a"}, {5, 1, "b"}},
       .attributes = {{1, 1, 1, 0x17}, {5, 1, 1, 0x17}},
       .cursor = {6, 1},
       .attribute = 0x17},

      // --- save and restore
      {.title = "restore before any save returns to (1,1)",
       .writes = {"\033[10;10H\033[u"},
       .cursor = {1, 1}},
      {.title = "one save serves any number of restores",
       .writes = {"\033[3;4H\033[s\033[20;20H\033[u\033[9;9HX\033[uY"},
       .text = {{9, 9, "X"}, {4, 3, "Y"}},
       .cursor = {5, 3},
       .saved = {4, 3}},
      {.title = "a later save replaces the earlier one",
       .writes = {"\033[3;4H\033[s\033[7;8H\033[s\033[H\033[u"},
       .cursor = {8, 7},
       .saved = {8, 7}},

      // --- erase and mode switches
      {.title = "2J clears the screen in the current attribute and homes",
       .writes = {"abc\r\ndef" + kBlueBackground + "\033[2J"},
       .attributes = {{1, 1, kCells, 0x17}},
       .cursor = {1, 1},
       .attribute = 0x17},
      {.title = "J with any parameter or none clears the whole screen",
       .writes = {"abc\r\ndef\033[J", "ab\033[1J", "cd\033[0;5J"},
       .cursor = {1, 1}},
      {.title = "K erases from the cursor to column 80 in the current attribute",
       .writes = {"abcdef\r\nxyz\033[1;3H\033[41m\033[K"},
       .text = {{1, 1, "ab"}, {1, 2, "xyz"}},
       .attributes = {{3, 1, 78, 0x47}},
       .cursor = {3, 1},
       .attribute = 0x47},
      {.title = "K with any parameter erases to the end of the line",
       .writes = {"abcdef\033[1;3H\033[2K\033[1;5H\033[1K"},
       .text = {{1, 1, "ab"}},
       .cursor = {5, 1}},
      {.title = "K at column 80 erases one cell",
       .writes = {"\033[1;79Hab\033[A\033[80C\033[K"},
       .text = {{79, 1, "a"}},
       .cursor = {80, 1}},
      {.title = "a switch to mode 3 or 2 clears the screen in 07 and homes; the colour stays",
       .writes = {"abc" + kBlueBackground + "\033[=3h", "def\033[2l"},
       .cursor = {1, 1},
       .attribute = 0x17},
      {.title = "a switch to any other video mode changes nothing",
       .writes = {"abc\033[=1h\033[0h\033[6l\033[13h\033[19h\033[?33l\033[20h"},
       .text = {{1, 1, "abc"}},
       .cursor = {4, 1}},

      // --- ESC without '['
      {.title = "an ESC not followed by '[' is dropped and the byte is handled as text",
       .writes = {"a\033Xb\033\r"},
       .text = {{1, 1, "aXb"}},
       .cursor = {1, 1}},
      {.title = "ESC ESC [ starts one sequence",
       .writes = {"\033\033[31mA"},
       .text = {{1, 1, "A"}},
       .attributes = {{1, 1, 1, 0x04}},
       .cursor = {2, 1},
       .attribute = 0x04},

      // --- how a sequence reads and ends
      {.title = "glyphs below 0x20 right after colour codes take the new colour; BEL acts",
       .writes = {"\033[44;30m\x10\033[1m\x01\x1f\033[0mX\033[31m\a\x10\x10"},
       .text = {{1, 1, "\x10\x01\x1fX\x10\x10"}},
       .attributes = {{1, 1, 1, 0x10}, {2, 1, 2, 0x18}, {4, 1, 1, 0x07}, {5, 1, 2, 0x04}},
       .cursor = {7, 1},
       .attribute = 0x04},
      {.title = "'=' and '?' are ignored wherever they stand",
       .writes = {"\033[?1;3=1mA\033[=;?44=m"},
       .text = {{1, 1, "A"}},
       .attributes = {{1, 1, 1, 0x0C}},
       .cursor = {2, 1},
       .attribute = 0x17},
      {.title = "a byte that names no command ends the sequence and is drawn",
       .writes = {"\033[1;2zA\033[1 q\033[5;5!H"},
       .text = {{1, 1, "zA q!H"}},
       .cursor = {7, 1}},
      {.title = "ESC inside a sequence or a string drops it and starts a new one",
       .writes = {"\033[2\033[31mA\033[\"ab\033[44mB"},
       .text = {{1, 1, "AB"}},
       .attributes = {{1, 1, 1, 0x04}, {2, 1, 1, 0x14}},
       .cursor = {3, 1},
       .attribute = 0x14},
      {.title = "CR inside a sequence ends it and returns the carriage",
       .writes = {"xyz\033[1;31\rA"},
       .text = {{1, 1, "Ayz"}},
       .cursor = {2, 1}},
      {.title = "LF and BS inside a sequence end it and act",
       .writes = {"\033[12\nXY\033[3\bZ"},
       .text = {{1, 2, "XZ"}},
       .cursor = {3, 2}},
      {.title = "a glyph inside a sequence ends it and is drawn",
       .writes = {"\033[31\xdb"
                  "A"},
       .text = {{1, 1,
                 "\xdb"
                 "A"}},
       .cursor = {3, 1}},
      {.title = "status reports, key assignments and reports do nothing",
       .writes = {"\033[6nA\033[65;66pB\033[\"a\";\"b\"pC\033[1qD\033[5;5RE"},
       .text = {{1, 1, "ABCDE"}},
       .cursor = {6, 1}},
      {.title = "a quoted string's bytes are parameters: CR and quotes of the other kind too",
       .writes = {"\033[\"\x1f\"mA\033[1;'\x2c'mB\033['\x05\x1c\r\"'HC"},
       .text = {{1, 1, "AB"}, {28, 5, "C"}},
       .attributes = {{1, 1, 1, 0x04}, {2, 1, 1, 0x1C}, {28, 5, 1, 0x1C}},
       .cursor = {29, 5},
       .attribute = 0x1C},

      // --- the parameter slots across sequences: '[' clears slots 0 and 1, a ';' or a
      // string's byte the slot it opens and the next; an empty string turns the count
      // to 255, so SGR reads every slot and CUP reads slot 1 whatever the count
      {.title = "an empty string: SGR and CUP read the slots, 0 and 1 cleared at '['",
       .writes = {"\033[5;10H\033[1;31m\033[\"\"mX\033[\"\"HY"},
       .text = {{10, 5, "X"}, {1, 1, "Y"}},
       .cursor = {2, 1}},
      {.title = "an empty string after 256 parameters reads what the ';'s left",
       .writes = {"\033[" + Repeat("1;", 255) + "1m\033[0;44m\033[\"\"mX"},
       .text = {{1, 1, "X"}},
       .attributes = {{1, 1, 1, 0x0F}},
       .cursor = {2, 1},
       .attribute = 0x0F},
      {.title = "a string's byte clears the two slots behind it, as a ';' does",
       .writes = {"\033[0;0;0;41m\033[\"\x01\x01\"m\033[\"\"mX"},
       .text = {{1, 1, "X"}},
       .cursor = {2, 1}},
      {.title = "the ';' that opens slot 255 clears slot 256, never slot 0",
       .writes = {"\033[5" + Repeat(";", 255) + "H"},
       .cursor = {1, 5}},
      {.title = "a string runs round the slots: its byte in slot 255 clears slots 0 and 1",
       .writes = {"\033['\x1f" + Repeat("\x01", 254) + "\x05'mX"},
       .text = {{1, 1, "X"}},
       .attributes = {{1, 1, 1, 0x8F}},  // 0, 0 (no red), then 1 (bright) up to 5 (blink)
       .cursor = {2, 1},
       .attribute = 0x8F},

      // --- hostile input
      {.title = "thousands of parameters: the slots wrap at 256",
       .writes = {"\033[" + Repeat("1;", 3000) + "31mA"},
       .text = {{1, 1, "A"}},
       .attributes = {{1, 1, 1, 0x0C}},
       .cursor = {2, 1},
       .attribute = 0x0C},
      {.title = "huge numbers wrap at 256",
       .writes = {"\033[1;37;44m\033[296mA"},
       .text = {{1, 1, "A"}},
       .attributes = {{1, 1, 1, 0x0F}},
       .cursor = {2, 1},
       .attribute = 0x0F},
      {.title = "leading zeros do not overflow",
       .writes = {"\033[" + Repeat("0", 3000) + "44mA"},
       .text = {{1, 1, "A"}},
       .attributes = {{1, 1, 1, 0x17}},
       .cursor = {2, 1},
       .attribute = 0x17},
      {.title = "an ESC at the very end is held, not drawn",
       .writes = {"A\033"},
       .text = {{1, 1, "A"}},
       .cursor = {2, 1}},
      {.title = "a sequence or string cut at the very end does nothing yet",
       .writes = {"A\033[1;3", "x\033[\"abc"},
       .text = {{1, 1, "Ax"}},
       .cursor = {3, 1}},
  };
  return cases;
}

class DriverScript : public ::testing::TestWithParam<DriverCase> {};

// The plain rules and the fast path each leave the state that the case states.
TEST_P(DriverScript, LeavesTheScreenCursorAndAttribute) {
  const DriverCase& c = GetParam();
  const ScreenBuffer want = ExpectedScreen(c);
  for (const ConsolePath path : kPaths) {
    SCOPED_TRACE(PathName(path));
    const DriverState got = Drive(c.writes, path);
    EXPECT_EQ(got.screen.Bytes(), want.Bytes()) << ScreenDifference(got.screen, want);
    EXPECT_EQ(got.cursor, c.cursor) << "cursor " << Describe(got.cursor);
    EXPECT_EQ(got.attribute, c.attribute) << "attribute " << int{got.attribute};
    EXPECT_EQ(got.saved, c.saved) << "saved " << Describe(got.saved);
  }
}

// A sequence cut anywhere between two pieces of a write goes on with the next piece, and
// the column count with it: every write of a case cut at every byte (up to its first 26)
// and cut into single bytes leaves the same state, on either path.
TEST_P(DriverScript, EveryWriteInAnyPiecesGivesTheSameState) {
  const DriverCase& c = GetParam();
  for (const ConsolePath path : kPaths) {
    SCOPED_TRACE(PathName(path));
    const DriverState whole = Drive(c.writes, path);
    for (std::size_t w = 0; w < c.writes.size(); ++w) {
      const std::size_t cuts = CutsThatDrawAlike(c.writes[w]);
      for (std::size_t split = 0; split <= cuts; ++split) {
        const DriverState parts = Drive(c.writes, path, w, {split});
        ASSERT_TRUE(parts == whole) << "write " << w << " split at byte " << split << "\n"
                                    << ScreenDifference(parts.screen, whole.screen);
      }
      const DriverState single = Drive(c.writes, path, w, std::vector<std::size_t>(cuts, 1));
      EXPECT_TRUE(single == whole) << "write " << w << " one byte at a time\n"
                                   << ScreenDifference(single.screen, whole.screen);
    }
  }
}

// The case's writes are short, so the fast path takes each from a copy; with BELs (which
// do nothing in text) behind each write, past the longest write it copies, it meets them
// where they lie, with its whole look-ahead in the write. Both paths must draw the padded writes
// alike, and where each write of the case ends in text the padding changes nothing at all.
TEST_P(DriverScript, WritesPaddedPastTheLookAheadDrawAlikeOnBothPaths) {
  const DriverCase& c = GetParam();
  std::vector<std::string> padded;
  bool ends_in_text = true;
  {
    ScreenBuffer screen;
    ConsoleDriver plain(screen, nullptr, ConsolePath::kPlainRules);
    ConsoleOutput output(plain);
    for (const std::string& write : c.writes) {
      padded.push_back(
          write +
          std::string(ConsoleFastPath::kShortWrite + 2 * ConsoleFastPath::kLookahead, '\a'));
      output.Write(write);
      ends_in_text = ends_in_text && plain.State().reading == ConsoleState::Reading::kText;
    }
  }
  const DriverState plain = Drive(padded, ConsolePath::kPlainRules);
  const DriverState fast = Drive(padded, ConsolePath::kFast);
  EXPECT_TRUE(fast == plain) << ScreenDifference(fast.screen, plain.screen) << "cursor "
                             << Describe(fast.cursor) << " / " << Describe(plain.cursor);
  if (ends_in_text) {
    EXPECT_TRUE(plain == Drive(c.writes, ConsolePath::kPlainRules));
  }
}

std::string CaseName(const ::testing::TestParamInfo<DriverCase>& info) {
  std::string name = std::to_string(info.index) + "_";
  for (const char ch : info.param.title) {
    name +=
        (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ? ch : '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Console, DriverScript, ::testing::ValuesIn(Cases()), CaseName);

// --- graphic rendition: the attribute that a sequence leaves, and that text then takes.
struct SgrCase {
  std::string bytes{};
  std::uint8_t attribute = 0x07;
};

TEST(ConsoleDriverSgr, EachValueKeepsAndSetsBitsOfTheAttributeAsItStands) {
  const std::vector<SgrCase> cases = {
      {"\033[1;32;44m\033[m", 0x07},   // a missing parameter is 0
      {"\033[1;32;44m\033[0m", 0x07},  // reset: light grey on black, not bright
      {"\033[1m", 0x0F},               // bright is bit 3
      {"\033[30m", 0x00},              // ANSI black, red, green, yellow, blue,
      {"\033[31m", 0x04},              // magenta, cyan, white become the BIOS
      {"\033[32m", 0x02},              // colours 0, 4, 2, 6, 1, 5, 3, 7
      {"\033[33m", 0x06},
      {"\033[34m", 0x01},
      {"\033[35m", 0x05},
      {"\033[36m", 0x03},
      {"\033[37m", 0x07},
      {"\033[41m", 0x47},  // backgrounds in the high nibble
      {"\033[43m", 0x67},
      {"\033[44m", 0x17},
      {"\033[46m", 0x37},
      {"\033[1;34m", 0x09},
      {"\033[1m\033[36m", 0x0B},  // bright stays through a colour change
      {"\033[0;1;31m", 0x0C},
      {"\033[1;0;31m", 0x04},  // left to right
      {"\033[31;0m", 0x07},
      {"\033[31m\033[42m", 0x24},  // a colour changes only its own half
      {"\033[5m", 0x87},           // blink is bit 7
      {"\033[5;1;44;33m", 0x9E},
      {"\033[7m", 0x70},         // 7: black on light grey
      {"\033[1;5;44;7m", 0xF8},  // bright and blink kept
      {"\033[7;31m", 0x74},      // then a colour acts on that: red on light grey
      {"\033[7;31;42m", 0x24},
      {"\033[31;42;7m", 0x70},   // 7 replaces both colours
      {"\033[8m", 0x00},         // 8: black on black
      {"\033[1;5;44;8m", 0x88},  // bright and blink kept
      {"\033[8;44m", 0x10},
      {"\033[4m", 0x01},  // 4 (no underline on a colour card): blue
      {"\033[1;44;4m", 0x19},
      {"\033[1;31;39m", 0x0C},  // 39 and 49 change nothing
      {"\033[44;49m", 0x17},
      {"\033[;1m", 0x0F},                    // missing first parameter: 0, then 1
      {"\033[1;m", 0x07},                    // missing last parameter: 0
      {"\033[38;5;196m", 0x87},              // read one by one: 38 nothing, 5 blink
      {"\033[2;3;6;9;22;27;90;100m", 0x07},  // every other value changes nothing
  };
  for (const SgrCase& c : cases) {
    for (const ConsolePath path : kPaths) {
      const DriverState got = Drive({c.bytes + "A"}, path);
      const std::string name = Cp437ToUtf8(c.bytes) + " (" + PathName(path) + ")";
      EXPECT_EQ(int{got.attribute}, int{c.attribute}) << name;
      EXPECT_EQ(int{got.screen.Attribute(1, 1)}, int{c.attribute}) << name;
      EXPECT_EQ(got.screen.Attribute(2, 1), 0x07) << name;
    }
  }
}

// DOS's column count, kept a block of bytes at a time, against the count byte by byte:
// writes of every length up to 80 (short, a block and some, the last block overlapping),
// with CR, BS and DEL among glyphs and control codes at every place, and the count's wrap
// at 256 after a long line.
TEST(ConsoleOutputColumn, CountsEveryWriteAsByteByByte) {
  constexpr std::string_view kBytes = "ab\r\b\x7f\x1b[0;31m\x01\xdb\x80\xff";
  ScreenBuffer screen;
  ConsoleDriver driver(screen);
  ConsoleOutput output(driver);
  std::uint8_t expected = 0;
  const auto count = [&](std::string_view write) {
    for (const char ch : write) {
      const auto byte = static_cast<std::uint8_t>(ch);
      expected = byte == '\r' ? 0
                              : static_cast<std::uint8_t>(expected + (byte >= 0x20) -
                                                          (byte == 0x7f) - (byte == '\b'));
    }
  };
  std::uint32_t seed = 1;
  for (std::size_t length = 0; length <= 80; ++length) {
    for (int variant = 0; variant < 8; ++variant) {
      std::string write;
      for (std::size_t i = 0; i < length; ++i) {
        seed = seed * 1103515245u + 12345u;
        write += kBytes[(seed >> 16) % kBytes.size()];
      }
      output.Write(write);
      count(write);
      ASSERT_EQ(output.Column(), expected) << "length " << length << " variant " << variant;
    }
  }
  const std::string long_line(300, 'x');
  output.Write("\r" + long_line);
  count("\r" + long_line);
  EXPECT_EQ(output.Column(), expected);
  EXPECT_EQ(expected, 300 % 256);
}

// A TAB that reaches the driver itself (not through DOS's output, which expands it) is
// the glyph of byte 9, and so is a 26: only DOS's output gives them their jobs.
TEST(ConsoleDriverAlone, DrawsTabAndEndOfTextAsGlyphs) {
  ScreenBuffer screen;
  ConsoleDriver driver(screen);
  driver.Write(
      std::string_view("a\tb\x1a"
                       "c"));
  EXPECT_EQ(screen.Character(2, 1), 9);
  EXPECT_EQ(screen.Character(4, 1), 26);
  EXPECT_EQ(screen.Character(5, 1), 'c');
  EXPECT_EQ(driver.Cursor(), (CursorPosition{6, 1}));
}

// A video mode number is a mode set through the video BIOS, and its set of the text modes 2
// and 3 puts back their cursor shape: a cursor the program hid shows again. Other modes and
// the wrap switch leave the shape alone.
TEST(ConsoleDriverModes, ASetOfMode2Or3PutsBackTheShownCursor) {
  struct Case {
    std::string bytes;
    bool shown;
  };
  const std::vector<Case> cases = {
      {"\033[=3h", true},  {"\033[?3h", true},   {"\033[=2h", true}, {"\033[3l", true},
      {"\033[=1h", false}, {"\033[=13h", false}, {"\033[7l", false}, {"\033[=3", false},
  };
  const CursorShape hidden{.start_line = 0x20 | 13, .end_line = 14};
  for (const ConsolePath path : kPaths) {
    for (const Case& c : cases) {
      ScreenBuffer screen;
      Vga vga;
      vga.SetCursorShape(hidden);
      ConsoleDriver driver(screen, &vga, path);
      driver.Write(c.bytes);
      EXPECT_EQ(vga.GetCursorShape(), c.shown ? CursorShape{} : hidden)
          << Cp437ToUtf8(c.bytes) << " (" << PathName(path) << ")";
    }
  }
}

// --- the run time's cursor placement moves the same cursor.
TEST(ConsoleDriverCursor, SetCursorPlacesInsideTheScreenAndIgnoresOutside) {
  ScreenBuffer screen;
  ConsoleDriver driver(screen);
  driver.SetCursor(80, 25);
  EXPECT_EQ(driver.Cursor(), (CursorPosition{80, 25}));
  for (const auto& [x, y] :
       std::vector<std::pair<int, int>>{{0, 5}, {81, 5}, {5, 0}, {5, 26}, {-1, -1}, {1000000, 1}}) {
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

// The driver scrolls by turning the rows as a ring and leaves them turned after its write:
// every way of reading the screen, and a direct write, must see the rows in screen order.
TEST(ConsoleDriverScroll, ScrolledRowsReadInScreenOrderEveryWay) {
  std::string lines;
  for (int n = 1; n <= 30; ++n) lines += "line " + std::to_string(n) + "\r\n";
  ScreenBuffer scrolled;
  ConsoleDriver driver(scrolled);
  driver.Write(lines);  // rows 1..24 show lines 7..30, row 25 is blank
  ScreenBuffer in_order;
  for (int y = 1; y <= 24; ++y) {
    const std::string text = "line " + std::to_string(y + 6);
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto character = static_cast<std::uint8_t>(text[i]);
      in_order.SetCell(CellOf(1 + static_cast<int>(i), y), character, 0x07);
    }
  }
  EXPECT_EQ(RowText(scrolled, 1).substr(0, 6), "line 7");  // Character reads the ring
  EXPECT_EQ(scrolled.Fingerprint(), in_order.Fingerprint());
  driver.Write("\x1b[1;31m");
  driver.Write("\r\n\r\n");  // turns the rows twice more after the read above
  scrolled.SetCell(CellOf(1, 1), 'X', 0x1F);
  EXPECT_EQ(RowText(scrolled, 1).substr(0, 6), "Xine 9");
  EXPECT_EQ(scrolled.Attribute(1, 1), 0x1F);
  EXPECT_EQ(scrolled.Attribute(1, 25), 0x0C);  // blanked in the attribute of its scroll
  EXPECT_EQ(scrolled.Bytes()[2 * static_cast<std::size_t>(CellOf(2, 22))], 'i');  // line 30
  EXPECT_EQ(scrolled.Bytes()[2 * static_cast<std::size_t>(CellOf(6, 22))], '3');
}

}  // namespace
}  // namespace platform
