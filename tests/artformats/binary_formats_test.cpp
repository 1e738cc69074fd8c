// The formats that store cells as character and attribute pairs: binary text, XBin,
// Artworx and iCE Draw. Each case is a small file whose cells follow from the format's
// description.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "artformats/art_format.hpp"
#include "tests/artformats/art_test_support.hpp"

namespace {

using artformats::ArtFormat;
using artformats::SauceHints;
using namespace artformats_test;

struct DecodeCase {
  std::string name;
  ArtFormat format;
  ByteString file;
  SauceHints hints;
  std::vector<std::string> text;        // each row's characters
  std::vector<std::string> attributes;  // each row's attributes in hex; empty: not checked
  std::vector<std::string> notes;       // a part of each note, in order
};

SauceHints BinarySauce(int half_width, std::uint8_t flags = 0, std::size_t sauce_bytes = 0) {
  SauceHints hints;
  hints.present = true;
  hints.data_type = artformats::kSauceBinaryText;
  hints.file_type = static_cast<std::uint8_t>(half_width);
  hints.t_flags = flags;
  hints.sauce_bytes = sauce_bytes;
  return hints;
}

ByteString XBinHeader(int width, int height, int font_height, std::uint8_t flags) {
  return Of(std::string_view("XBIN\x1A", 5)) + Word(width) + Word(height) +
         ByteString{static_cast<std::uint8_t>(font_height), flags};
}

ByteString IceDrawHeader(int right, int bottom) {
  return Of(std::string_view("\x04"
                             "1.4",
                             4)) +
         Word(0) + Word(0) + Word(right) + Word(bottom);
}

std::vector<std::string> Rows(int count, const std::string& row) {
  return std::vector<std::string>(static_cast<std::size_t>(count), row);
}

void Check(const DecodeCase& c) {
  SCOPED_TRACE(c.name);
  const artformats::DecodedArt art = artformats::Decode(c.format, c.file, c.hints);
  EXPECT_EQ(art.format, c.format);
  EXPECT_EQ(TextRows(art), c.text);
  if (!c.attributes.empty()) {
    EXPECT_EQ(AttributeRows(art), c.attributes);
  }
  EXPECT_EQ(art.cells.size(), static_cast<std::size_t>(art.width) * art.height);
  ExpectNotes(art, c.notes);
}

TEST(BinaryText, WidthFromSauceElseByTheFileSize) {
  const std::string screen_row(80, 'S');
  const std::vector<DecodeCase> cases = {
      {"SAUCE gives half the width",
       ArtFormat::kBinaryText,
       Of("A\x1"
          "B\x2"
          "C\x3"
          "D\x4"),
       BinarySauce(1),
       {"AB", "CD"},
       {"0102", "0304"},
       {}},
      {"SAUCE's bytes are left out",
       ArtFormat::kBinaryText,
       Of("A\x1"
          "B\x2") +
           Of("\x1ASAUCE00...."),
       BinarySauce(1, 0, 12),
       {"AB"},
       {"0102"},
       {}},
      {"4,000 bytes are one 80x25 screen",
       ArtFormat::kBinaryText,
       [] {
         ByteString f;
         for (int i = 0; i < 2000; ++i) f += Of("S\x7");
         return f;
       }(),
       SauceHints{},
       Rows(25, screen_row),
       {},
       {}},
      {"otherwise 160 columns",
       ArtFormat::kBinaryText,
       [] {
         ByteString f;
         for (int i = 0; i < 320; ++i) f += Of("W\x7");
         return f;
       }(),
       SauceHints{},
       Rows(2, std::string(160, 'W')),
       {},
       {}},
      {"a short last row is padded",
       ArtFormat::kBinaryText,
       Of("A\x1"
          "B\x2"
          "C\x3"),
       BinarySauce(1),
       {"AB", "C "},
       {"0102", "0307"},
       {"the last row holds 1 of 2"}},
      {"an odd byte is left out",
       ArtFormat::kBinaryText,
       Of("A\x1"
          "B\x2"
          "C"),
       BinarySauce(1),
       {"AB"},
       {"0102"},
       {"odd byte"}},
      {"an empty file", ArtFormat::kBinaryText, {}, SauceHints{}, {}, {}, {"no cells"}},
  };
  for (const DecodeCase& c : cases) Check(c);
}

TEST(BinaryText, SauceNonBlinkGivesIceColours) {
  const ByteString file = Of("A\xF1");
  EXPECT_TRUE(artformats::Decode(ArtFormat::kBinaryText, file, BinarySauce(1, 0x01)).ice_colours);
  EXPECT_FALSE(artformats::Decode(ArtFormat::kBinaryText, file, BinarySauce(1, 0x00)).ice_colours);
}

TEST(XBin, RawAndCompressedCells) {
  const std::vector<DecodeCase> cases = {
      {"raw",
       ArtFormat::kXBin,
       XBinHeader(2, 2, 16, 0) + Of("A\x1"
                                    "B\x2"
                                    "C\x3"
                                    "D\x4"),
       {},
       {"AB", "CD"},
       {"0102", "0304"},
       {}},
      // Row 1: two pairs as they are, then one pair twice. Row 2: one character in three
      // attributes, then one attribute for one character.
      {"the four kinds of run",
       ArtFormat::kXBin,
       XBinHeader(4, 2, 16, 0x04) +
           Of("\x01"
              "A\x1"
              "B\x2") +
           Of("\xC1"
              "C\x3") +
           Of("\x42"
              "D\x5\x6\x7") +
           Of("\x80\x8"
              "E"),
       {},
       {"ABCC", "DDDE"},
       {"01020303", "05060708"},
       {}},
      {"a run that overruns its row is cut there",
       ArtFormat::kXBin,
       XBinHeader(2, 2, 16, 0x04) +
           Of("\xC3"
              "X\x1") +
           Of("\xC1"
              "Y\x2"),
       {},
       {"XX", "YY"},
       {"0101", "0202"},
       {"overran their row 1 time"}},
      {"a run cut by the file's end",
       ArtFormat::kXBin,
       XBinHeader(3, 1, 16, 0x04) + Of("\x02"
                                       "A\x1"
                                       "B\x2"),
       {},
       {"AB "},
       {"010207"},
       {"the header says 1 row, the data holds 1", "the last row holds 2 of 3"}},
      {"a height that lies",
       ArtFormat::kXBin,
       XBinHeader(2, 50, 16, 0) + Of("A\x1"
                                     "B\x2"),
       {},
       {"AB"},
       {"0102"},
       {"the header says 50 rows, the data holds 1"}},
      {"extra data after the last row is left",
       ArtFormat::kXBin,
       XBinHeader(1, 1, 16, 0) + Of("A\x1"
                                    "B\x2"),
       {},
       {"A"},
       {"01"},
       {}},
      {"width 0",
       ArtFormat::kXBin,
       XBinHeader(0, 25, 16, 0) + Of("A\x1"),
       {},
       {},
       {},
       {"0 columns and 25 rows: no cells"}},
      {"a cut header",
       ArtFormat::kXBin,
       Of(std::string_view("XBIN\x1A\x50", 6)),
       {},
       {},
       {},
       {"header is cut short: 6 of 11"}},
      {"another format named XB",
       ArtFormat::kXBin,
       Of("\x1B[0mHello"),
       {},
       {},
       {},
       {"not an XBin file"}},
  };
  for (const DecodeCase& c : cases) Check(c);
}

TEST(XBin, PaletteAndFontComeBeforeTheCells) {
  ByteString palette;
  for (int i = 0; i < 48; ++i) palette.push_back(static_cast<std::uint8_t>(i));
  palette[47] = 64 + 5;  // out of range: its low 6 bits
  ByteString font;
  for (int i = 0; i < 256 * 8; ++i) font.push_back(static_cast<std::uint8_t>(i * 7));
  const ByteString file = XBinHeader(1, 1, 8, 0x01 | 0x02 | 0x08) + palette + font + Of("Z\x9");
  const artformats::DecodedArt art = artformats::Decode(ArtFormat::kXBin, file, {});
  ASSERT_TRUE(art.palette.has_value());
  EXPECT_EQ((*art.palette)[1], (artformats::Rgb6{3, 4, 5}));
  EXPECT_EQ((*art.palette)[15], (artformats::Rgb6{45, 46, 5}));
  ASSERT_TRUE(art.font.has_value());
  EXPECT_EQ(art.font->height, 8);
  EXPECT_EQ(art.font->count, 256);
  EXPECT_EQ(art.font->glyphs, font);
  EXPECT_TRUE(art.ice_colours);
  EXPECT_EQ(TextRows(art), std::vector<std::string>{"Z"});
  ExpectNotes(art, {"palette values above 63"});
}

TEST(XBin, FontsOfOddHeightsAndCutParts) {
  const std::vector<DecodeCase> cases = {
      {"a font 33 rows high is skipped, not used",
       ArtFormat::kXBin,
       XBinHeader(1, 1, 33, 0x02) + Repeat(0xAA, 33 * 256) + Of("Q\x1"),
       {},
       {"Q"},
       {"01"},
       {"33 rows high is outside 1 to 32"}},
      {"a font 0 rows high takes no bytes",
       ArtFormat::kXBin,
       XBinHeader(1, 1, 0, 0x02) + Of("Q\x1"),
       {},
       {"Q"},
       {"01"},
       {"0 rows high"}},
      {"512 characters need their font",
       ArtFormat::kXBin,
       XBinHeader(1, 1, 16, 0x10) + Of("Q\x1"),
       {},
       {"Q"},
       {"01"},
       {"512 characters are asked for without a font"}},
      {"a cut palette",
       ArtFormat::kXBin,
       XBinHeader(1, 1, 16, 0x01) + Repeat(1, 20),
       {},
       {},
       {},
       {"palette is cut short"}},
      {"a cut font",
       ArtFormat::kXBin,
       XBinHeader(1, 1, 16, 0x02) + Repeat(1, 4000),
       {},
       {},
       {},
       {"font is cut short"}},
  };
  for (const DecodeCase& c : cases) Check(c);
  const ByteString two_sets = XBinHeader(1, 1, 8, 0x12) + Repeat(0x55, 512 * 8) + Of("Q\x1");
  const artformats::DecodedArt art = artformats::Decode(ArtFormat::kXBin, two_sets, {});
  ASSERT_TRUE(art.font.has_value());
  EXPECT_EQ(art.font->count, 512);
  EXPECT_EQ(art.font->glyphs.size(), 512u * 8);
}

TEST(XBin, WidthAndHeightWithinTheBudget) {
  // 65,535 columns: the left kMaxWidth are kept.
  ByteString wide = XBinHeader(65535, 1, 16, 0x04);
  for (int i = 0; i < 65535 / 64; ++i)
    wide +=
        Of("\xFF"
           "w\x1");
  wide +=
      Of("\xFE"
         "w\x1");
  artformats::DecodedArt art = artformats::Decode(ArtFormat::kXBin, wide, {});
  EXPECT_EQ(art.width, artformats::kMaxWidth);
  EXPECT_EQ(art.height, 1);
  ExpectNotes(art, {"65535 columns wide; the left 4096 are kept"});

  // Compressed runs could claim 65,535 rows of 4,096 columns; the budget keeps 1,024.
  ByteString tall = XBinHeader(64, 65535, 16, 0x04);
  for (int i = 0; i < 2000; ++i)
    tall +=
        Of("\xFF"
           "t\x1");
  art = artformats::Decode(ArtFormat::kXBin, tall, {});
  EXPECT_EQ(art.height, 2000);
  ByteString over = XBinHeader(4096, 65535, 16, 0x04);
  for (int i = 0; i < 1030 * 64; ++i)
    over +=
        Of("\xFF"
           "t\x1");
  art = artformats::Decode(ArtFormat::kXBin, over, {});
  EXPECT_EQ(art.height, 1024);
  EXPECT_EQ(art.cells.size(), artformats::kMaxCells);
  ExpectNotes(art, {"cut after 1024 rows"});
}

TEST(BinaryText, PairsPastTheBudgetAreCutAtARowsEnd) {
  // Pairs numbered by their place, so that a cell out of place shows. 160 columns of
  // binary text, and raw XBin of 4,096 and of 80 columns, each with cells beyond the budget.
  struct Case {
    ArtFormat format;
    int width;
  };
  for (const Case c : {Case{ArtFormat::kBinaryText, 160}, Case{ArtFormat::kXBin, 4096},
                       Case{ArtFormat::kXBin, 80}}) {
    const std::size_t kept_rows = artformats::kMaxCells / static_cast<std::size_t>(c.width);
    const std::size_t cells = (kept_rows + 2) * static_cast<std::size_t>(c.width) + 3;
    ByteString file = c.format == ArtFormat::kXBin ? XBinHeader(c.width, 65535, 16, 0) : Of("");
    for (std::size_t i = 0; i < cells; ++i) {
      file.push_back(static_cast<std::uint8_t>(i));
      file.push_back(static_cast<std::uint8_t>(i >> 8));
    }
    const artformats::DecodedArt art = artformats::Decode(c.format, file, {});
    ASSERT_EQ(art.width, c.width);
    ASSERT_EQ(static_cast<std::size_t>(art.height), kept_rows);
    ASSERT_EQ(art.cells.size(), kept_rows * static_cast<std::size_t>(c.width));
    for (const std::size_t i :
         {std::size_t{0}, std::size_t{1}, art.cells.size() / 2 + 1, art.cells.size() - 1}) {
      EXPECT_EQ(art.cells[i],
                (artformats::Cell{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)}))
          << c.width << " columns, cell " << i;
    }
    EXPECT_NE(art.notes.back().find("cut after " + std::to_string(kept_rows) + " rows"),
              std::string::npos)
        << art.notes.back();
  }
}

ByteString ArtworxFile(const ByteString& cells) {
  ByteString palette;
  for (int entry = 0; entry < 64; ++entry) {
    palette +=
        ByteString{static_cast<std::uint8_t>(entry), 0, static_cast<std::uint8_t>(63 - entry)};
  }
  return ByteString{1} + palette + Repeat(0x3C, 4096) + cells;
}

TEST(Artworx, TextColoursAreTheVgaEntriesOfItsPalette) {
  ByteString row;
  for (int i = 0; i < 80; ++i) row += ByteString{static_cast<std::uint8_t>('a' + i % 26), 0x9E};
  const artformats::DecodedArt art =
      artformats::Decode(ArtFormat::kArtworx, ArtworxFile(row + Of("Z\x1")), {});
  EXPECT_EQ(art.width, 80);
  EXPECT_EQ(art.height, 2);
  EXPECT_EQ(art.At(0, 0), (artformats::Cell{'a', 0x9E}));
  EXPECT_EQ(art.At(0, 1), (artformats::Cell{'Z', 0x01}));
  EXPECT_TRUE(art.ice_colours);
  ASSERT_TRUE(art.palette.has_value());
  EXPECT_EQ((*art.palette)[5], (artformats::Rgb6{5, 0, 58}));
  EXPECT_EQ((*art.palette)[6], (artformats::Rgb6{20, 0, 43}));  // brown is entry 20
  EXPECT_EQ((*art.palette)[7], (artformats::Rgb6{7, 0, 56}));
  EXPECT_EQ((*art.palette)[8], (artformats::Rgb6{56, 0, 7}));
  EXPECT_EQ((*art.palette)[15], (artformats::Rgb6{63, 0, 0}));
  ASSERT_TRUE(art.font.has_value());
  EXPECT_EQ(art.font->height, 16);
  EXPECT_EQ(art.font->glyphs, Repeat(0x3C, 4096));
  ExpectNotes(art, {"the last row holds 1 of 80"});
}

TEST(Artworx, CutHeader) {
  const artformats::DecodedArt art = artformats::Decode(ArtFormat::kArtworx, Repeat(1, 300), {});
  EXPECT_EQ(art.height, 0);
  EXPECT_FALSE(art.font.has_value());
  ExpectNotes(art, {"cut short in the Artworx header: 300 of 4289"});
}

TEST(IceDraw, RunsFontAndPaletteAtTheEnd) {
  ByteString palette;
  for (int i = 0; i < 48; ++i) palette.push_back(static_cast<std::uint8_t>(63 - i));
  const ByteString font = Repeat(0x81, 4096);
  // A pair, a run of three, then a pair and a run that carries on into the next row.
  const ByteString cells = Of("A\x07") + ByteString{1, 0} + Word(3) + Of("B\x1F") + Of("C\x70") +
                           ByteString{1, 0} + Word(5) + Of("D\x4E");
  const std::vector<DecodeCase> cases = {
      {"runs",
       ArtFormat::kIceDraw,
       IceDrawHeader(3, 2) + cells + font + palette,
       {},
       {"ABBB", "CDDD", "DD  "},
       {"071F1F1F", "704E4E4E", "4E4E0707"},
       {"the last row holds 2 of 4"}},
      {"a run cut short",
       ArtFormat::kIceDraw,
       IceDrawHeader(1, 0) + Of("A\x07") + ByteString{1, 0, 5} + font + palette,
       {},
       {"A "},
       {"0707"},
       {"the last run is cut short", "the last row holds 1 of 2"}},
      {"the font and palette missing",
       ArtFormat::kIceDraw,
       IceDrawHeader(1, 3) + Of("AaBb"),
       {},
       {"AB"},
       {"6162"},
       {"font and the palette at the end are missing", "the header says 4 rows, the data holds 1"}},
      {"a cut header",
       ArtFormat::kIceDraw,
       Of(std::string_view("\x04"
                           "1.4\0\0",
                           6)),
       {},
       {},
       {},
       {"header is cut short: 6 of 12"}},
      {"another format named IDF",
       ArtFormat::kIceDraw,
       Of("plain text"),
       {},
       {},
       {},
       {"not an iCE Draw file"}},
  };
  for (const DecodeCase& c : cases) Check(c);

  const artformats::DecodedArt art =
      artformats::Decode(ArtFormat::kIceDraw, IceDrawHeader(3, 2) + cells + font + palette, {});
  EXPECT_TRUE(art.ice_colours);
  ASSERT_TRUE(art.font.has_value() && art.palette.has_value());
  EXPECT_EQ(art.font->glyphs, font);
  EXPECT_EQ((*art.palette)[0], (artformats::Rgb6{63, 62, 61}));
}

}  // namespace
