// The formats drawn at a cursor: PCBoard, Avatar and Tundra. Each case is a small file
// whose cells follow from the format's description.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "artformats/art_format.hpp"
#include "artformats/tundra.hpp"
#include "tests/artformats/art_test_support.hpp"

namespace {

using artformats::ArtFormat;
using artformats::SauceHints;
using namespace artformats_test;

struct StreamCase {
  std::string name;
  ByteString file;
  // The cells of the first rows, their characters and attributes, trailing blank cells of
  // each row left out (the page is 80 columns wide).
  std::vector<std::string> text;
  std::vector<std::string> attributes;
  std::vector<std::string> notes;
};

std::string Trimmed(std::string row, std::size_t keep) {
  row.resize(std::min(row.size(), keep));
  return row;
}

void Check(ArtFormat format, const StreamCase& c, const SauceHints& hints = {}) {
  SCOPED_TRACE(c.name);
  const artformats::DecodedArt art = artformats::Decode(format, c.file, hints);
  ASSERT_EQ(art.height, static_cast<int>(c.text.size()));
  const std::vector<std::string> text = TextRows(art);
  const std::vector<std::string> attributes = AttributeRows(art);
  for (std::size_t y = 0; y < c.text.size(); ++y) {
    EXPECT_EQ(Trimmed(text[y], c.text[y].size()), c.text[y]) << "row " << y;
    EXPECT_EQ(text[y].find_first_not_of(' ', c.text[y].size()), std::string::npos) << "row " << y;
    if (y < c.attributes.size()) {
      EXPECT_EQ(Trimmed(attributes[y], c.attributes[y].size()), c.attributes[y]) << "row " << y;
    }
  }
  ExpectNotes(art, c.notes);
}

TEST(PcBoard, ColourCodesClearAndPosition) {
  const std::vector<StreamCase> cases = {
      {"@X sets background then foreground", Of("@X1EA@X07B@Xc0C"), {"ABC"}, {"1E07C0"}, {}},
      {"CR LF and @POS", Of("AB\r\n@POS:5@C"), {"AB", "    C"}, {"0707", "0707070707"}, {}},
      {"@CLS@ starts the page again", Of("old\r\nrows@CLS@Z"), {"Z"}, {"07"}, {}},
      {"other codes show as written", Of("@USER@ @X9 @POS:x@"), {"@USER@ @X9 @POS:x@"}, {}, {}},
      {"ANSI beside the codes", Of("@X1F\x1B[1;31mR\x1B[2CS"), {"R  S"}, {"1C07071C"}, {}},
      {"26 ends the text", Of("Hi\x1A@X4FGone"), {"Hi"}, {}, {}},
      {"nothing drawn", Of("\r\n\r\n"), {}, {}, {"draws nothing"}},
  };
  for (const StreamCase& c : cases) Check(ArtFormat::kPcBoard, c);
}

TEST(Avatar, LevelZeroCodes) {
  const std::vector<StreamCase> cases = {
      {"^L clears in cyan",
       Of("x\x0C"
          "A"),
       {"A"},
       {"03"},
       {}},
      {"^V^A sets the attribute without blink, ^V^B blinks",
       Of("\x16\x01\x9F"
          "B\x16\x02"
          "C"),
       {"BC"},
       {"1F9F"},
       {}},
      {"^Y repeats", Of("\x19Z\x03") + ByteString{25, 'Y', 0, '!'}, {"ZZZ!"}, {}, {}},
      {"^V^H places the cursor", Of("\x16\x08\x02\x05Q\x16\x08\x01\x01R"), {"R", "    Q"}, {}, {}},
      {"cursor moves",
       Of("AB\x16\x05\x16\x05"
          "C\x16\x04"
          "D\x16\x03\x16\x06"
          "E"),
       {"CB E", " D"},
       {},
       {}},
      {"^V^G clears to the row's end",
       Of("ABCD\r\x16\x01\x20\x16\x06\x16\x07"),
       {"A"},
       {"0720202020"},
       {}},
      {"level 0+ codes are passed over",
       Of("A\x16\x0C\x1F\x02\x02"
          "B\x16\x19\x02xy\x05"
          "C"),
       {"ABC"},
       {},
       {"level 0+ codes were passed over"}},
      {"a cut code", Of("A\x16\x08\x01"), {"A"}, {}, {"cut short"}},
      {"an unknown ^V code is drawn", Of("\x16\x30"), {"\x16\x30"}, {}, {}},
  };
  for (const StreamCase& c : cases) Check(ArtFormat::kAvatar, c);
}

ByteString TundraHeader() { return Of(std::string_view("\x18TUNDRA24", 9)); }

TEST(Tundra, CodesAndColours) {
  const std::vector<StreamCase> cases = {
      {"colour codes draw their character",
       TundraHeader() + Of("A") +
           Of("\x02"
              "B") +
           BigEndian32(0xFF5555) +
           Of("\x04"
              "C") +
           BigEndian32(0x0000AA) +
           Of("\x06"
              "D") +
           BigEndian32(0xFFFFFF) + BigEndian32(0xAA5500) + Of("E"),
       {"ABCDE"},
       {"070C1C6F6F"},
       {}},
      {"a place is row then column, from 0",
       TundraHeader() + Of("\x01") + BigEndian32(1) + BigEndian32(3) + Of("P"),
       {"", "   P"},
       {},
       {}},
      {"other bytes are glyphs, even CR and LF",
       TundraHeader() + Of("\r\n\x1A"),
       {"\r\n\x1A"},
       {},
       {}},
      {"near colours are mapped, with a note",
       TundraHeader() +
           Of("\x06"
              "N") +
           BigEndian32(0xFE0000) + BigEndian32(0x000000),
       {"N"},
       {"04"},
       {"mapped to the nearest of the 16 VGA colours (1 colour not"}},
      {"a cut code",
       TundraHeader() +
           Of("A\x02"
              "B") +
           ByteString{0, 0xFF},
       {"A"},
       {},
       {"cut short"}},
      {"a far place is kept within the page",
       TundraHeader() + Of("\x01") + BigEndian32(0) + BigEndian32(0xFFFFFFFF) + Of("Z"),
       {std::string(79, ' ') + "Z"},
       {},
       {}},
  };
  for (const StreamCase& c : cases) Check(ArtFormat::kTundra, c);
  const StreamCase not_tundra{
      "another format named TND", Of("ANSI"), {}, {}, {"not a Tundra file"}};
  Check(ArtFormat::kTundra, not_tundra);
}

TEST(Tundra, WidthFromSauce) {
  SauceHints hints;
  hints.present = true;
  hints.data_type = artformats::kSauceCharacter;
  hints.file_type = artformats::kSauceTundra;
  hints.t_info1 = 4;
  const artformats::DecodedArt art =
      artformats::Decode(ArtFormat::kTundra, TundraHeader() + Of("abcdef"), hints);
  EXPECT_EQ(art.width, 4);
  EXPECT_EQ(TextRows(art), (std::vector<std::string>{"abcd", "ef  "}));
  EXPECT_TRUE(art.ice_colours);
}

TEST(Tundra, NearestTextColour) {
  const std::vector<std::pair<std::uint32_t, int>> cases = {
      {0x000000, 0}, {0xAA5500, 6}, {0xFFFFFF, 15}, {0x5555FF, 9},  {0x0000FF, 1},
      {0x707070, 8}, {0xC0C0C0, 7}, {0x00AA00, 2},  {0xFFFF00, 14}, {0x202020, 0},
  };
  for (const auto& [rgb, colour] : cases) {
    EXPECT_EQ(artformats::NearestTextColour(rgb), colour) << std::hex << rgb;
  }
}

TEST(StreamFormats, ThePageGrowsWithinTheBudget) {
  // A cursor sent far down: the page keeps kMaxCells / 80 rows and says it was cut.
  const artformats::DecodedArt art = artformats::Decode(
      ArtFormat::kTundra,
      TundraHeader() + Of("\x01") + BigEndian32(0x7FFFFFFF) + BigEndian32(0) + Of("far"), {});
  EXPECT_LE(art.cells.size(), artformats::kMaxCells);
  ExpectNotes(art, {"cut after 52428 rows"});
}

}  // namespace
