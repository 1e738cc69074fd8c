// The PSF1 font loader: glyphs found through the Unicode table, the faults of a bad font,
// and the real console font that the pictures use.

#include "picture/vga_font.hpp"

#include <gtest/gtest.h>

#include <bitset>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/cp437.hpp"
#include "tests/support/temp_dir.hpp"

#if ZARNE_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

using picture::FontError;
using picture::VgaFont;

// A glyph that tells code page 437 byte `code` apart from every other one.
VgaFont::Glyph MarkGlyph(int code) {
  VgaFont::Glyph glyph{};
  glyph[0] = static_cast<std::uint8_t>(code);
  glyph[1] = static_cast<std::uint8_t>(~code);
  glyph[15] = 0x81;
  return glyph;
}

// A PSF1 font made in the test. By default it has the whole code page 437 set, stored in
// reverse order, so that only a lookup through the Unicode table finds the right glyphs.
struct PsfFixture {
  std::uint8_t mode = 0x02;
  std::uint8_t rows = 16;
  std::vector<VgaFont::Glyph> glyphs;
  std::vector<std::vector<std::uint16_t>> table;  // per glyph, without the 0xFFFF end
  std::size_t cut_bytes = 0;                      // bytes dropped from the end

  PsfFixture() : glyphs(256), table(256) {
    for (int code = 0; code < 256; ++code) {
      const auto at = static_cast<std::size_t>(255 - code);
      glyphs[at] = MarkGlyph(code);
      table[at] = {
          static_cast<std::uint16_t>(platform::Cp437ToUnicode(static_cast<std::uint8_t>(code)))};
    }
  }
  // The position of the glyph that code page 437 byte `code` has in the fixture.
  static std::size_t At(int code) { return static_cast<std::size_t>(255 - code); }

  std::string Bytes() const {
    std::string out = {'\x36', '\x04', static_cast<char>(mode), static_cast<char>(rows)};
    for (const auto& glyph : glyphs) {
      for (int row = 0; row < rows; ++row) {
        out += static_cast<char>(row < 16 ? glyph[static_cast<std::size_t>(row)] : 0);
      }
    }
    const auto put16 = [&out](std::uint16_t v) {
      out += static_cast<char>(v & 0xFF);
      out += static_cast<char>(v >> 8);
    };
    for (const auto& entries : table) {
      for (const std::uint16_t v : entries) put16(v);
      put16(0xFFFF);
    }
    out.resize(out.size() - cut_bytes);
    return out;
  }
};

std::string LoadError(const std::string& path) {
  try {
    VgaFont::Load(path);
  } catch (const FontError& error) {
    return error.what();
  }
  return "(loaded)";
}

TEST(VgaFontTest, GlyphsComeThroughTheUnicodeTableNotTheirPosition) {
  test_support::TempDir dir;
  PsfFixture psf;
  // A sequence that names 'A' in the glyph before 'A''s own must not take 'A'.
  psf.table[PsfFixture::At('B')] = {0x0042, 0xFFFE, 0x0041, 0x0300};
  dir.Put("font.psf", psf.Bytes());
  const VgaFont font = VgaFont::Load(dir.File("font.psf"));
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(font.GlyphOf(static_cast<std::uint8_t>(code)), MarkGlyph(code)) << "byte " << code;
  }
}

TEST(VgaFontTest, FiveHundredTwelveGlyphFontsReadTheirWholeTable) {
  test_support::TempDir dir;
  PsfFixture psf;
  psf.mode = 0x03;
  // The code page 437 glyphs move to the upper half; the lower half maps nothing needed.
  std::vector<VgaFont::Glyph> glyphs(256);
  std::vector<std::vector<std::uint16_t>> table(256, std::vector<std::uint16_t>{0xE000});
  glyphs.insert(glyphs.end(), psf.glyphs.begin(), psf.glyphs.end());
  table.insert(table.end(), psf.table.begin(), psf.table.end());
  psf.glyphs = glyphs;
  psf.table = table;
  dir.Put("font.psf", psf.Bytes());
  const VgaFont font = VgaFont::Load(dir.File("font.psf"));
  EXPECT_EQ(font.GlyphOf(0xDC), MarkGlyph(0xDC));
  EXPECT_EQ(font.GlyphOf('A'), MarkGlyph('A'));
}

TEST(VgaFontTest, BytesZeroAndFfMayBeMissing) {
  test_support::TempDir dir;
  PsfFixture psf;
  psf.table[PsfFixture::At(0)] = {0xE000};
  psf.table[PsfFixture::At(0xFF)] = {0xE001};
  dir.Put("font.psf", psf.Bytes());
  const VgaFont font = VgaFont::Load(dir.File("font.psf"));
  EXPECT_EQ(font.GlyphOf(0), VgaFont::Glyph{});
  EXPECT_EQ(font.GlyphOf(0xFF), MarkGlyph(' '));
}

TEST(VgaFontTest, UnusableFontsAreErrorsNamingFileAndFault) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* fault;
  };
  const auto with = [](auto change) {
    PsfFixture psf;
    change(psf);
    return psf.Bytes();
  };
  const Case cases[] = {
      {"empty", "", "not a PSF1"},
      {"text", "hello, world\n", "not a PSF1"},
      {"psf2", std::string("\x72\xB5\x4A\x86\0\0\0\0", 8), "PSF2"},
      {"rows", with([](PsfFixture& p) { p.rows = 14; }), "glyphs of 14 rows"},
      {"glyphs cut", with([](PsfFixture& p) { p.cut_bytes = p.Bytes().size() - 1000; }),
       "glyphs end early"},
      {"table cut", with([](PsfFixture& p) { p.cut_bytes = 3; }), "Unicode table ends early"},
      {"no table", with([](PsfFixture& p) { p.mode = 0; }), "no Unicode table"},
      {"no half block", with([](PsfFixture& p) { p.table[PsfFixture::At(0xDC)] = {0xE000}; }),
       "byte 0xDC"},
      {"no smiley", with([](PsfFixture& p) { p.table[PsfFixture::At(1)] = {}; }), "byte 0x01"},
  };
  test_support::TempDir dir;
  for (const Case& c : cases) {
    const std::string path = dir.File(std::string(c.name) + ".psf");
    dir.Put(std::string(c.name) + ".psf", c.bytes);
    const std::string error = LoadError(path);
    EXPECT_NE(error.find(path), std::string::npos) << c.name << ": " << error;
    EXPECT_NE(error.find(c.fault), std::string::npos) << c.name << ": " << error;
  }
  const std::string missing = dir.File("absent.psf.gz");
  EXPECT_NE(LoadError(missing).find(missing + "': No such file"), std::string::npos)
      << LoadError(missing);
}

#if ZARNE_HAVE_ZLIB
void PutGzip(const std::string& path, const std::string& bytes) {
  gzFile file = gzopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size())),
            static_cast<int>(bytes.size()));
  ASSERT_EQ(gzclose(file), Z_OK);
}

TEST(VgaFontTest, GzipFontsLoadAndCannotUnpackWithoutBound) {
  test_support::TempDir dir;
  PutGzip(dir.File("font.psf.gz"), PsfFixture().Bytes());
  EXPECT_EQ(VgaFont::Load(dir.File("font.psf.gz")).GlyphOf(0xB1), MarkGlyph(0xB1));

  std::string huge = PsfFixture().Bytes();
  huge.resize(3u << 20, '\0');
  PutGzip(dir.File("huge.psf.gz"), huge);
  EXPECT_NE(LoadError(dir.File("huge.psf.gz")).find("too large"), std::string::npos);

  std::string broken = dir.Get("font.psf.gz");
  broken.resize(broken.size() / 2);
  dir.Put("broken.psf.gz", broken);
  EXPECT_NE(LoadError(dir.File("broken.psf.gz")), "(loaded)");
}
#else
TEST(VgaFontTest, WithoutZlibAGzipFontSaysWhatIsMissing) {
  test_support::TempDir dir;
  dir.Put("font.psf.gz", std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00", 8));
  EXPECT_NE(LoadError(dir.File("font.psf.gz")).find("reads no gzip-compressed fonts"),
            std::string::npos)
      << LoadError(dir.File("font.psf.gz"));
}
#endif

// The font that the pictures use by default. CI installs it, so there it must be present.
TEST(VgaFontTest, TheConsoleDataFontHasTheBlocksAndShadesArtNeeds) {
#if !ZARNE_HAVE_ZLIB
  GTEST_SKIP() << "this build reads no gzip-compressed fonts";
#endif
  if (!std::filesystem::exists(VgaFont::kDefaultPath)) {
    const char* ci = std::getenv("CI");
    if (ci == nullptr || std::string(ci) != "true") GTEST_SKIP() << "no " << VgaFont::kDefaultPath;
  }
  const VgaFont font = VgaFont::Load(VgaFont::kDefaultPath);
  const auto rows_equal = [&](std::uint8_t code, std::uint8_t value, int from, int to) {
    for (int row = from; row < to; ++row) {
      if (font.GlyphOf(code)[static_cast<std::size_t>(row)] != value) return false;
    }
    return true;
  };
  EXPECT_TRUE(rows_equal(0xDB, 0xFF, 0, 16));
  EXPECT_TRUE(rows_equal(0xDD, 0xF0, 0, 16));
  EXPECT_TRUE(rows_equal(0xDE, 0x0F, 0, 16));
  // The lower and upper half blocks split the cell between them without gap or overlap.
  for (std::size_t row = 0; row < 16; ++row) {
    const unsigned lower = font.GlyphOf(0xDC)[row];
    const unsigned upper = font.GlyphOf(0xDF)[row];
    EXPECT_EQ(lower ^ upper, 0xFFu) << "row " << row;
    EXPECT_TRUE(lower == 0 || lower == 0xFF) << "row " << row;
  }
  EXPECT_EQ(font.GlyphOf(0xDC)[0], 0);
  EXPECT_EQ(font.GlyphOf(0xDC)[15], 0xFF);
  // The shades grow darker from 0xB0 to 0xB2, none empty or solid.
  int previous = 0;
  for (const int shade : {0xB0, 0xB1, 0xB2}) {
    int lit = 0;
    for (const std::uint8_t row : font.GlyphOf(static_cast<std::uint8_t>(shade))) {
      lit += static_cast<int>(std::bitset<8>(row).count());
    }
    EXPECT_GT(lit, previous) << "shade " << shade;
    EXPECT_LT(lit, 128) << "shade " << shade;
    previous = lit;
  }
  EXPECT_EQ(font.GlyphOf(0), VgaFont::Glyph{});
  EXPECT_NE(font.GlyphOf(1), VgaFont::Glyph{});  // the smiling face
  EXPECT_NE(font.GlyphOf('A'), font.GlyphOf('B'));
}

}  // namespace
