// Which format a file is taken for: a strong signature, else SAUCE's types, else the
// extension; never a guess from a weak signature.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "artformats/art_format.hpp"
#include "tests/artformats/art_test_support.hpp"

namespace {

using artformats::ArtFormat;
using artformats::SauceHints;
using namespace artformats_test;

SauceHints Sauce(std::uint8_t data_type, std::uint8_t file_type) {
  SauceHints hints;
  hints.present = true;
  hints.data_type = data_type;
  hints.file_type = file_type;
  return hints;
}

TEST(DetectFormat, SignatureThenSauceThenExtension) {
  struct Case {
    std::string name;
    ByteString bytes;
    SauceHints hints;
    ArtFormat expected;
  };
  const ByteString plain = Of("\x1B[0mplain");
  const std::vector<Case> cases = {
      {"PIECE.BIN", plain, {}, ArtFormat::kBinaryText},
      {"piece.xb", plain, {}, ArtFormat::kXBin},
      {"piece.Pcb", plain, {}, ArtFormat::kPcBoard},
      {"PIECE.AVT", plain, {}, ArtFormat::kAvatar},
      {"PIECE.ADF", plain, {}, ArtFormat::kArtworx},
      {"PIECE.IDF", plain, {}, ArtFormat::kIceDraw},
      {"PIECE.TND", plain, {}, ArtFormat::kTundra},
      {"PIECE.ANS", plain, {}, ArtFormat::kAnsi},
      {"PIECE.ZAR", plain, {}, ArtFormat::kAnsi},
      {"PIECE", plain, {}, ArtFormat::kAnsi},
      {"PIECE.BIN.ANS", plain, {}, ArtFormat::kAnsi},
      // Strong signatures win over the name and SAUCE.
      {"PIECE.ANS", Of(std::string_view("XBIN\x1A\x50\x00", 7)), {}, ArtFormat::kXBin},
      {"PIECE.BIN",
       Of(std::string_view("\x04"
                           "1.4",
                           4)),
       Sauce(5, 80), ArtFormat::kIceDraw},
      {"PIECE.ZAR", Of(std::string_view("\x18TUNDRA24", 9)), {}, ArtFormat::kTundra},
      // SAUCE's types win over the name.
      {"PIECE.ANS", plain, Sauce(5, 80), ArtFormat::kBinaryText},
      {"PIECE.ANS", plain, Sauce(6, 0), ArtFormat::kXBin},
      {"PIECE.ANS", plain, Sauce(1, 4), ArtFormat::kPcBoard},
      {"PIECE.ANS", plain, Sauce(1, 5), ArtFormat::kAvatar},
      {"PIECE.ANS", plain, Sauce(1, 8), ArtFormat::kTundra},
      {"PIECE.BIN", plain, Sauce(1, 1), ArtFormat::kAnsi},
      // SAUCE types that name none of these leave it to the extension.
      {"PIECE.ADF", plain, Sauce(1, 7), ArtFormat::kArtworx},
      {"PIECE.BIN", plain, Sauce(0, 0), ArtFormat::kBinaryText},
      // Weak signatures are no evidence: ANSI may start with any byte.
      {"PIECE.ANS", Of("XBIN but no 26"), {}, ArtFormat::kAnsi},
      {"PIECE.ANS",
       Of(std::string_view("\x04"
                           "1.3",
                           4)),
       {},
       ArtFormat::kAnsi},
      {"PIECE.ANS", ByteString{1, 0, 0, 0, 0}, {}, ArtFormat::kAnsi},
      {"PIECE.ANS", {}, {}, ArtFormat::kAnsi},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(artformats::DetectFormat(c.name, c.bytes, c.hints), c.expected)
        << c.name << " " << std::string(c.bytes.begin(), c.bytes.end());
  }
}

TEST(Decode, AnsiIsLeftToTheConsole) {
  const artformats::DecodedArt art = artformats::Decode(ArtFormat::kAnsi, Of("text"), {});
  EXPECT_EQ(art.height, 0);
  ExpectNotes(art, {"drawn by the console"});
}

}  // namespace
