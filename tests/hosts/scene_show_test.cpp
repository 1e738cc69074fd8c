// The scene formats through the zarneview binary: each format's small file drawn by --show
// cell by cell exactly; the same files in a ZIP made pack shown from the browser as the
// console draws their stream (the seven bytes the console acts on as their look-alikes);
// a viewer pack's files that are a binary text and an XBin, in a directory and in a ZIP;
// SAUCE's flags on --png (640 or 720 pixels, bright backgrounds, --blink over them, the
// 4:3 stretch) and on a piece shown by Enter; the whole width of a wide piece; bad files
// told by name.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.hpp"
#include "tests/support/archive_fixture.hpp"
#include "tests/support/encrypted_pack.hpp"
#include "tests/support/run_binary.hpp"
#include "tests/support/screen_dumps.hpp"
#include "tests/support/temp_dir.hpp"

#if ZARNE_HAVE_PNG
#include <png.h>
#endif

namespace {

using test_support::RunBinary;
using test_support::Screen;
using test_support::TempDir;

std::string Word(int value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}
std::string BigEndian32(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

// A SAUCE record for `content`: the byte 26, then the 128 bytes.
std::string Sauce(int data_type, int file_type, int t_info1, std::uint8_t flags,
                  std::string_view font = "") {
  std::string record = "SAUCE00";
  record += std::string(35, ' ') + std::string(20, ' ') + std::string(20, ' ') + "19960501";
  record += std::string(4, '\0');
  record += static_cast<char>(data_type);
  record += static_cast<char>(file_type);
  record += Word(t_info1) + Word(0) + Word(0) + Word(0);
  record += '\0';  // no comment lines
  record += static_cast<char>(flags);
  std::string font_name(font);
  font_name.resize(22, '\0');
  return "\x1A" + record + font_name;
}
constexpr int kSauceBinaryText = 5;
constexpr std::uint8_t kIce = 0x01;
constexpr std::uint8_t kEightPixels = 0x02;
constexpr std::uint8_t kNinePixels = 0x04;
constexpr std::uint8_t kLegacyAspect = 0x08;

// A piece per format whose first rows' cells follow from the format's description.
struct FormatCase {
  std::string name;
  std::string file;
  std::vector<std::string> text;        // code page 437 bytes of each row's first cells
  std::vector<std::string> attributes;  // their attributes in hex
};

std::string Repeat(char byte, std::size_t count) { return std::string(count, byte); }

std::vector<FormatCase> FormatCases() {
  std::string adf_palette;
  for (int entry = 0; entry < 64; ++entry)
    adf_palette += std::string{char(entry), 0, char(63 - entry)};
  return {
      // Binary text four columns wide (SAUCE: half the width), holding the glyphs of the
      // bytes the console acts on.
      {"glyphs.bin",
       std::string("\x07\x1F\x1B\x2E"
                   "A\x9C\x0D\x07"
                   "\x0A\x4F\x08\x5E\x09\x61\x1A\x72",
                   16) +
           Sauce(kSauceBinaryText, 2, 0, 0),
       {std::string("\x07\x1B"
                    "A\x0D",
                    4),
        std::string("\x0A\x08\x09\x1A", 4)},
       {"1F2E9C07", "4F5E6172"}},
      // XBin: pairs as they are, a character repeated, one character in several
      // attributes, one attribute for one character.
      {"runs.xb",
       std::string("XBIN\x1A", 5) + Word(4) + Word(2) + std::string{16, 0x04} +
           std::string("\x01"
                       "A\x01"
                       "B\x02"
                       "\xC1"
                       "C\x03"
                       "\x42"
                       "D\x05\x06\x07"
                       "\x80\x08"
                       "E",
                       16),
       {"ABCC", "DDDE"},
       {"01020303", "05060708"}},
      // Artworx: version, a 64-colour palette, a font, then 80-column pairs.
      {"pairs.adf",
       std::string(1, '\x01') + adf_palette + Repeat('\x3C', 4096) +
           "Q\x1E"
           "R\x2F" +
           [] {
             std::string rest;
             for (int i = 0; i < 78; ++i) rest += " \x07";
             return rest;
           }(),
       {"QR"},
       {"1E2F"}},
      // iCE Draw: a pair, then a run of three.
      {"run.idf",
       std::string("\x04"
                   "1.4",
                   4) +
           Word(0) + Word(0) + Word(3) + Word(0) + "A\x07" + std::string("\x01\x00", 2) + Word(3) +
           "B\x1F" + Repeat('\x81', 4096) + Repeat('\x10', 48),
       {"ABBB"},
       {"071F1F1F"}},
      // Tundra: a plain character, then characters with new colours.
      {"colours.tnd",
       std::string("\x18TUNDRA24", 9) + "A" +
           "\x02"
           "B" +
           BigEndian32(0xFF5555) +
           "\x04"
           "C" +
           BigEndian32(0x0000AA) +
           "\x06"
           "D" +
           BigEndian32(0xFFFFFF) + BigEndian32(0xAA5500) + "E",
       {"ABCDE"},
       {"070C1C6F6F"}},
      // PCBoard: @X and two hex digits, background first.
      {"codes.pcb", "@X1EA@X07B@Xc0C", {"ABC"}, {"1E07C0"}},
      // Avatar: ^V^A sets the attribute without blink, ^V^B makes it blink.
      {"codes.avt",
       std::string("\x16\x01\x1F"
                   "B\x16\x02"
                   "C",
                   7),
       {"BC"},
       {"1F9F"}},
  };
}

std::u32string Unicode(std::string_view cp437) {
  std::u32string text;
  for (const char c : cp437) text += platform::Cp437ToUnicode(static_cast<std::uint8_t>(c));
  return text;
}

std::string HexOf(const Screen& screen, int y, std::size_t cells) {
  return screen.attribute_lines[static_cast<std::size_t>(y)].substr(0, 2 * cells);
}

void ExpectCells(const Screen& screen, const FormatCase& c, bool look_alikes) {
  for (std::size_t y = 0; y < c.text.size(); ++y) {
    std::string row = c.text[y];
    if (look_alikes) {
      for (char& ch : row) {
        switch (static_cast<std::uint8_t>(ch)) {
          case 7:
            ch = '\xF9';
            break;
          case 8:
          case 10:
            ch = '\xDB';
            break;
          case 9:
            ch = 'o';
            break;
          case 13:
            ch = '\x0E';
            break;
          case 26:
            ch = '\x10';
            break;
          case 27:
            ch = '\x11';
            break;
          default:
            break;
        }
      }
    }
    EXPECT_EQ(screen.rows[y].substr(0, row.size()), Unicode(row)) << c.name << " row " << y + 1;
    EXPECT_EQ(HexOf(screen, static_cast<int>(y), row.size()), c.attributes[y])
        << c.name << " row " << y + 1;
  }
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(SceneShow, EachFormatsCellsArePlacedExactly) {
  const TempDir dir("zarne-scene");
  for (const FormatCase& c : FormatCases()) {
    WriteFile(dir.Path() / c.name, c.file);
    const test_support::Outcome run =
        RunBinary({"--headless", "--show", c.name, "--dump", "out.txt"}, dir.Str());
    EXPECT_EQ(run.exit_code, 0) << c.name << ": " << run.err;
    EXPECT_EQ(run.err, "") << c.name;
    const std::vector<Screen> screens = test_support::ParseDumps(dir.Get("out.txt"));
    ASSERT_EQ(screens.size(), 1u) << c.name;
    ExpectCells(screens[0], c, false);
    EXPECT_EQ(screens[0].cursor_y, static_cast<int>(c.text.size()) + 1) << c.name;
    std::filesystem::remove(dir.Path() / "out.txt");
  }
}

// The same pieces in a ZIP: a made pack, each shown from the browser (Enter, a snap, Enter
// back, Down to the next) as the console draws the stream it is seen as.
TEST(SceneShow, TheSamePiecesInAZipAreShownFromTheBrowser) {
  const TempDir dir("zarne-scene");
  std::vector<archive_fixture::Item> items;
  std::string keys = "wait:2000";
  for (const FormatCase& c : FormatCases()) {
    items.emplace_back(c.name, c.file);
    keys += " enter wait:1000 snap enter wait:500 down";
  }
  archive_fixture::Write(dir.File("scene.zip"), items);
  const test_support::Outcome run =
      RunBinary({"--headless", "--keys", keys + " esc", "--pack", "scene.zip"}, dir.Str());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::vector<Screen> screens = test_support::ParseDumps(run.out);
  ASSERT_EQ(screens.size(), FormatCases().size() + 1);
  for (std::size_t i = 0; i < FormatCases().size(); ++i) {
    ExpectCells(screens[i], FormatCases()[i], true);
  }
}

// A viewer pack, in a directory and in a ZIP: files named as a group's that are a binary
// text (by its SAUCE) and an XBin (by its signature) convert when Enter shows them.
struct ViewerPackFile {
  std::string name;
  std::string bytes;
};

// Writes the viewer pack of `files` (with its data files) as the directory `dir`/pack or
// the ZIP `dir`/pack.zip, the files in the order given; returns its path.
std::string WriteViewerPack(const TempDir& dir, bool zip,
                            const std::vector<ViewerPackFile>& files) {
  std::vector<ViewerPackFile> all = {{"ZARNE.DAT", test_support::EncryptedIdentity("")},
                                     {"ZARNE.TRN", test_support::EncryptedIdentity("news\r\n")}};
  all.insert(all.end(), files.begin(), files.end());
  if (zip) {
    std::vector<archive_fixture::Item> items;
    for (const ViewerPackFile& file : all) items.emplace_back(file.name, file.bytes);
    archive_fixture::Write(dir.File("pack.zip"), items);
    return dir.File("pack.zip");
  }
  std::filesystem::create_directory(dir.Path() / "pack");
  for (const ViewerPackFile& file : all) WriteFile(dir.Path() / "pack" / file.name, file.bytes);
  return (dir.Path() / "pack").string();
}

TEST(SceneShow, AViewerPacksGroupFilesInSceneFormatsConvertInADirectoryAndAZip) {
  const std::vector<FormatCase> formats = {FormatCases()[0], FormatCases()[1]};
  for (const bool zip : {false, true}) {
    SCOPED_TRACE(zip ? "ZIP" : "directory");
    const TempDir dir("zarne-scene");
    const std::string pack =
        WriteViewerPack(dir, zip, {{"GLYPHS.ZAR", formats[0].file}, {"RUNS.ZAR", formats[1].file}});
    const test_support::Outcome run = RunBinary(
        {"--headless", "--pack", pack, "--keys",
         "wait:2000 enter wait:1000 snap enter wait:500 down enter wait:1000 snap enter esc"},
        dir.Str());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const std::vector<Screen> screens = test_support::ParseDumps(run.out);
    ASSERT_EQ(screens.size(), 3u);
    ExpectCells(screens[0], formats[0], true);
    ExpectCells(screens[1], formats[1], true);
  }
}

TEST(SceneShow, BadFilesAreToldByNameAndShownAsFarAsSound) {
  const TempDir dir("zarne-scene");
  struct Case {
    std::string name;
    std::string file;
    std::string told;
  };
  const std::vector<Case> cases = {
      {"cut.xb", std::string("XBIN\x1A\x50", 6), "'cut.xb': XBin: the XBin header is cut short"},
      {"lies.xb",
       std::string("XBIN\x1A", 5) + Word(2) + Word(50) + std::string{16, 0} +
           "A\x01"
           "B\x02",
       "'lies.xb': XBin: the header says 50 rows, the data holds 1"},
      {"named.idf", "plain text", "'named.idf': iCE Draw: not an iCE Draw file"},
      {"font.ans", "ANSI\r\n" + Sauce(1, 1, 80, 0, "Amiga Topaz 1"),
       "'font.ans': ANSI: its SAUCE font 'Amiga Topaz 1' is not at hand"},
  };
  for (const Case& c : cases) {
    WriteFile(dir.Path() / c.name, c.file);
    const test_support::Outcome run =
        RunBinary({"--headless", "--show", c.name, "--dump", "/dev/null"}, dir.Str());
    EXPECT_EQ(run.exit_code, 0) << c.name;
    EXPECT_NE(run.err.find("zarneview: " + c.told), std::string::npos) << run.err;
  }
}

#if ZARNE_HAVE_PNG

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  std::array<std::uint8_t, 3> At(int x, int y) const {
    const std::size_t i = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                               static_cast<std::size_t>(x));
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

Picture ReadPng(const std::string& path) {
  Picture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return picture;
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr);
  png_image_free(&image);
  return picture;
}

constexpr std::array<std::uint8_t, 3> kBrightRed = {0xFF, 0x55, 0x55};

// A screen of blanks on attribute 0xC0: red behind them, bright red with iCE colours.
std::string BlinkingBlanks() {
  std::string cells;
  for (int i = 0; i < 80 * 25; ++i) cells += " \xC0";
  return cells;
}

TEST(SceneShow, SauceFlagsShapeThePng) {
  struct Case {
    std::string title;
    std::string file_name;
    std::string file;
    std::vector<std::string> options;
    int width;
    int height;
    std::array<std::uint8_t, 3> background;
  };
  const std::string blanks = BlinkingBlanks();
  const std::vector<Case> cases = {
      {"no flags", "a.bin", blanks + Sauce(kSauceBinaryText, 40, 0, 0), {}, 720, 400, {0xAA, 0, 0}},
      {"iCE and 8 pixels",
       "b.bin",
       blanks + Sauce(kSauceBinaryText, 40, 0, kIce | kEightPixels),
       {},
       640,
       400,
       kBrightRed},
      {"9 pixels",
       "c.bin",
       blanks + Sauce(kSauceBinaryText, 40, 0, kIce | kNinePixels),
       {},
       720,
       400,
       kBrightRed},
      {"--blink over iCE",
       "d.bin",
       blanks + Sauce(kSauceBinaryText, 40, 0, kIce),
       {"--blink", "blink"},
       720,
       400,
       {0xAA, 0, 0}},
      {"the CRT's shape asked, square by default",
       "e.bin",
       blanks + Sauce(kSauceBinaryText, 40, 0, kEightPixels | kLegacyAspect),
       {},
       640,
       400,
       {0xAA, 0, 0}},
      {"--aspect sauce stretches it to 4:3",
       "f.bin",
       blanks + Sauce(kSauceBinaryText, 40, 0, kEightPixels | kLegacyAspect),
       {"--aspect", "sauce"},
       640,
       480,
       {0xAA, 0, 0}},
      {"--aspect sauce at 720 pixels",
       "g.bin",
       blanks + Sauce(kSauceBinaryText, 40, 0, kLegacyAspect),
       {"--aspect", "sauce"},
       720,
       540,
       {0xAA, 0, 0}},
      {"an ANSI file's iCE flag",
       "h.ans",
       "\x1B[5;41m\x1B[2J" + Sauce(1, 1, 80, kIce),
       {},
       720,
       400,
       kBrightRed},
  };
  const TempDir dir("zarne-scene");
  for (const Case& c : cases) {
    WriteFile(dir.Path() / c.file_name, c.file);
    std::vector<std::string> args = {"--headless", "--show", c.file_name, "--png", "out.png"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const test_support::Outcome run = RunBinary(args, dir.Str());
    ASSERT_EQ(run.exit_code, 0) << c.title << ": " << run.err;
    const Picture picture = ReadPng(dir.File("out.png"));
    EXPECT_EQ(picture.width, c.width) << c.title;
    EXPECT_EQ(picture.height, c.height) << c.title;
    if (picture.width > 0) {
      EXPECT_EQ(picture.At(picture.width / 2, picture.height / 2), c.background) << c.title;
    }
  }
}

// A piece's iCE flag holds from the display's open of it (Enter) to its close: an ANSI
// file's SAUCE, a converted binary text's; the piece after it, without the flag, blinks
// again, and --blink is above SAUCE.
TEST(SceneShow, AnIcePieceShownByEnterHasBrightBackgroundsUntilItsClose) {
  constexpr std::array<std::uint8_t, 3> kRed = {0xAA, 0, 0};
  const std::string blinking_red = "\x1B[5;41m\x1B[2J";
  const std::vector<ViewerPackFile> files = {
      {"A.ZAR", blinking_red + Sauce(1, 1, 80, kIce)},
      {"B.ZAR", blinking_red},
      {"C.ZAR", BlinkingBlanks() + Sauce(kSauceBinaryText, 40, 0, kIce)},
  };
  struct Case {
    std::string title;
    bool zip;
    std::vector<std::string> options;
    std::array<std::array<std::uint8_t, 3>, 3> backgrounds;  // of A, B and C
  };
  const std::vector<Case> cases = {
      {"a directory", false, {}, {kBrightRed, kRed, kBrightRed}},
      {"a ZIP", true, {}, {kBrightRed, kRed, kBrightRed}},
      {"--blink blink", false, {"--blink", "blink"}, {kRed, kRed, kRed}},
      {"--blink bright", true, {"--blink", "bright"}, {kBrightRed, kBrightRed, kBrightRed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const TempDir dir("zarne-scene");
    const std::string pack = WriteViewerPack(dir, c.zip, files);
    std::vector<std::string> args = {
        "--headless",
        "--pack",
        pack,
        "--png",
        "out.png",
        "--keys",
        "wait:2000 enter wait:1000 snap enter wait:500 down enter wait:1000 snap enter wait:500 "
        "down enter wait:1000 snap enter esc"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const test_support::Outcome run = RunBinary(args, dir.Str());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    for (std::size_t piece = 0; piece < 3; ++piece) {
      const Picture picture = ReadPng(dir.File("out-00" + std::to_string(piece + 1) + ".png"));
      ASSERT_EQ(picture.width, 720) << "piece " << piece;
      EXPECT_EQ(picture.At(360, 200), c.backgrounds[piece]) << "piece " << piece;
    }
  }
}

// A binary text 160 columns wide: the screen holds its left 80; --whole draws all 160.
TEST(SceneShow, TheWholeOfAWidePieceIsDrawn) {
  std::string cells;
  for (int x = 0; x < 160; ++x) cells += x < 80 ? " \x10" : " \x40";
  const TempDir dir("zarne-scene");
  WriteFile(dir.Path() / "wide.bin", cells + Sauce(kSauceBinaryText, 80, 0, 0));
  ASSERT_EQ(
      RunBinary({"--headless", "--show", "wide.bin", "--png", "out.png", "--whole"}, dir.Str())
          .exit_code,
      0);
  const Picture picture = ReadPng(dir.File("out.png"));
  EXPECT_EQ(picture.width, 160 * 9);
  EXPECT_EQ(picture.height, 16);
  if (picture.width == 160 * 9) {
    EXPECT_EQ(picture.At(10, 8), (std::array<std::uint8_t, 3>{0, 0, 0xAA}));
    EXPECT_EQ(picture.At(150 * 9, 8), (std::array<std::uint8_t, 3>{0xAA, 0, 0}));
  }
  ASSERT_EQ(
      RunBinary({"--headless", "--show", "wide.bin", "--png", "screen.png"}, dir.Str()).exit_code,
      0);
  EXPECT_EQ(ReadPng(dir.File("screen.png")).width, 720);
}

#endif

}  // namespace
