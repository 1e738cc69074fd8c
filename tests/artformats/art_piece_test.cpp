// A SAUCE record's numbers and the bytes it takes at a file's end, and what a piece asks
// for to be shown (iCE colours, letter spacing, pixel shape, its font), with the notes on
// what can't be done.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "artformats/art_piece.hpp"
#include "artformats/sauce_record.hpp"
#include "tests/artformats/art_test_support.hpp"

namespace {

using namespace artformats_test;
using artformats::AspectRatio;
using artformats::LetterSpacing;

// A 128-byte record: data and file type, TInfo1, the comment count, TFlags and TInfoS.
ByteString Record(int data_type, int file_type, int t_info1, int comments, int flags,
                  std::string_view font = "") {
  ByteString record = Of("SAUCE00") + Repeat(' ', 75) + Of("19960501") + Repeat(0, 4);
  record += ByteString{static_cast<std::uint8_t>(data_type), static_cast<std::uint8_t>(file_type)};
  record += Word(t_info1) + Word(25) + Word(0) + Word(0);
  record += ByteString{static_cast<std::uint8_t>(comments), static_cast<std::uint8_t>(flags)};
  ByteString name = Of(font);
  name.resize(22, 0);
  return record + name;
}

ByteString CommentBlock(int lines) {
  return Of("COMNT") + Repeat('c', 64 * static_cast<std::size_t>(lines));
}

TEST(SauceRecord, TheBytesItTakesAtTheEnd) {
  struct Case {
    std::string name;
    ByteString file;
    std::size_t sauce_bytes;
  };
  const std::vector<Case> cases = {
      {"the record alone", Of("art") + Record(1, 1, 80, 0, 0), 128},
      {"behind a 26", Of("art\x1A") + Record(1, 1, 80, 0, 0), 129},
      {"with its comment block", Of("art\x1A") + CommentBlock(2) + Record(1, 1, 80, 2, 0),
       1 + 5 + 128 + 128},
      {"a comment block counted but missing", Of("art\x1A") + Record(1, 1, 80, 3, 0), 129},
      {"the whole file", Record(1, 1, 80, 0, 0), 128},
  };
  for (const Case& c : cases) {
    const artformats::SauceRecord sauce = artformats::ReadSauce(c.file);
    EXPECT_EQ(sauce.sauce_bytes, c.sauce_bytes) << c.name;
    const artformats::SauceHints hints = artformats::HintsOf(sauce);
    EXPECT_TRUE(hints.present) << c.name;
    EXPECT_EQ(hints.sauce_bytes, c.sauce_bytes) << c.name;
    EXPECT_EQ(hints.t_info1, 80) << c.name;
  }
  EXPECT_FALSE(artformats::HintsOf(artformats::ReadSauce(Of("no record here"))).present);
}

TEST(SauceRecord, FlagsOfTheTypesThatHaveThem) {
  struct Case {
    std::string name;
    int data_type;
    int flags;
    bool ice;
    LetterSpacing spacing;
    AspectRatio aspect;
  };
  const std::vector<Case> cases = {
      {"none", 1, 0x00, false, LetterSpacing::kNone, AspectRatio::kNone},
      {"iCE", 1, 0x01, true, LetterSpacing::kNone, AspectRatio::kNone},
      {"8 pixels", 1, 0x02, false, LetterSpacing::kEight, AspectRatio::kNone},
      {"9 pixels, legacy aspect", 5, 0x0C, false, LetterSpacing::kNine, AspectRatio::kLegacy},
      {"square", 1, 0x10, false, LetterSpacing::kNone, AspectRatio::kSquare},
      {"both spacing bits", 1, 0x06, false, LetterSpacing::kInvalid, AspectRatio::kNone},
      {"XBin has no ANSiFlags", 6, 0x0F, false, LetterSpacing::kNone, AspectRatio::kNone},
  };
  for (const Case& c : cases) {
    const artformats::SauceRecord sauce =
        artformats::ReadSauce(Record(c.data_type, 1, 80, 0, c.flags));
    EXPECT_EQ(sauce.IceColours(), c.ice) << c.name;
    EXPECT_EQ(sauce.Spacing(), c.spacing) << c.name;
    EXPECT_EQ(sauce.Aspect(), c.aspect) << c.name;
  }
  const artformats::SauceRecord named =
      artformats::ReadSauce(Record(1, 1, 80, 0, 0, "IBM VGA\x1B[31m"));
  EXPECT_EQ(named.font_name, "IBM VGA");
  EXPECT_TRUE(named.cleaned);
}

TEST(ArtPiece, WhatItAsksForAndWhatCantBeDone) {
  struct Case {
    std::string name;
    std::string file_name;
    ByteString file;
    artformats::ArtFormat format;
    bool ice;
    int width;
    std::vector<std::string> notes;
  };
  const ByteString xbin_odd_font = Of(std::string_view("XBIN\x1A", 5)) + Word(1) + Word(1) +
                                   ByteString{20, 0x02} + Repeat(0x11, 20 * 256) + Of("Q\x01");
  const std::vector<Case> cases = {
      {"ANSI with its width and iCE",
       "a.ans",
       Of("x\x1A") + Record(1, 1, 160, 0, 0x01),
       artformats::ArtFormat::kAnsi,
       true,
       160,
       {}},
      {"a font name not at hand",
       "a.ans",
       Of("x\x1A") + Record(1, 1, 80, 0, 0, "Amiga Topaz 1"),
       artformats::ArtFormat::kAnsi,
       false,
       80,
       {"SAUCE font 'Amiga Topaz 1' is not at hand"}},
      {"the VGA's own name",
       "a.ans",
       Of("x\x1A") + Record(1, 1, 80, 0, 0, "IBM VGA"),
       artformats::ArtFormat::kAnsi,
       false,
       80,
       {}},
      {"spacing bits both set",
       "a.ans",
       Of("x\x1A") + Record(1, 1, 80, 0, 0x06),
       artformats::ArtFormat::kAnsi,
       false,
       80,
       {"letter spacing has both bits set"}},
      {"binary text by SAUCE, its record left out",
       "a.dat",
       Of("A\x01"
          "B\x02\x1A") +
           Record(5, 1, 0, 0, 0x01),
       artformats::ArtFormat::kBinaryText,
       true,
       2,
       {}},
      {"an XBin font of 20 rows",
       "a.xb",
       xbin_odd_font,
       artformats::ArtFormat::kXBin,
       false,
       1,
       {"its font is 20 rows high"}},
  };
  for (const Case& c : cases) {
    const artformats::ArtPiece piece = artformats::ReadArtPiece(c.file_name, c.file);
    EXPECT_EQ(piece.format, c.format) << c.name;
    EXPECT_EQ(piece.ice_colours, c.ice) << c.name;
    EXPECT_EQ(piece.width, c.width) << c.name;
    ASSERT_EQ(piece.notes.size(), c.notes.size()) << c.name;
    for (std::size_t i = 0; i < c.notes.size(); ++i) {
      EXPECT_NE(piece.notes[i].find(c.notes[i]), std::string::npos)
          << c.name << ": " << piece.notes[i];
    }
    if (piece.Decoded()) {
      EXPECT_EQ(piece.art.height, 1) << c.name;
    }
  }
  // The stream a converted piece is seen as leaves its SAUCE behind; ANSI goes as it is.
  const ByteString bin = Of("A\x01"
                            "B\x02\x1A") +
                         Record(5, 1, 0, 0, 0);
  const std::vector<std::uint8_t> stream =
      artformats::ConsoleBytes(artformats::ReadArtPiece("a.bin", bin), bin);
  EXPECT_EQ(std::string(stream.begin(), stream.end()).find("SAUCE"), std::string::npos);
  const ByteString ansi = Of("x\x1A") + Record(1, 1, 80, 0, 0);
  EXPECT_EQ(artformats::ConsoleBytes(artformats::ReadArtPiece("a.ans", ansi), ansi), ansi);
}

}  // namespace
