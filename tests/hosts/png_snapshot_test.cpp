// PNG pictures from the headless host: --png, numbered snaps, --blink and --font, run
// through the zarneview binary and read back with libpng.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "hosts/headless/png_snapshot.hpp"
#include "picture/text_rasteriser.hpp"
#include "picture/vga_font.hpp"
#include "platform/screen_buffer.hpp"
#include "platform/vga.hpp"
#include "tests/support/layers.hpp"
#include "tests/support/run_binary.hpp"
#include "tests/support/slowed_child.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/viewer/viewer_fixture.hpp"

#if ZARNE_HAVE_PNG
#include <png.h>
#endif

namespace {

using test_support::Outcome;
using test_support::RunBinary;
using test_support::ShellQuote;
using test_support::TempDir;
using Rgb = std::array<std::uint8_t, 3>;

constexpr Rgb kBlack = {0, 0, 0};
constexpr Rgb kBlue = {0x00, 0x00, 0xAA};
constexpr Rgb kBrightBlue = {0x55, 0x55, 0xFF};
constexpr Rgb kYellow = {0xFF, 0xFF, 0x55};

TEST(PngNamesTest, SnapsAreNumberedBeforeTheExtension) {
  struct Case {
    const char* final_path;
    int number;
    const char* snap;
  };
  const Case cases[] = {
      {"out/shot.png", 1, "out/shot-001.png"}, {"out/shot.png", 12, "out/shot-012.png"},
      {"shot.png", 1000, "shot-1000.png"},     {"a.b/shot", 2, "a.b/shot-002"},
      {"dir/.png", 3, "dir/.png-003"},         {"x.tar.png", 4, "x.tar-004.png"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(headless::NumberedPngName(c.final_path, c.number), c.snap) << c.final_path;
  }
}

#if ZARNE_HAVE_PNG

// The real console font: CI installs it, so only a machine outside CI may lack it.
bool FontMissingOutsideCi() {
  if (::access(picture::VgaFont::kDefaultPath, R_OK) == 0) return false;
  const char* ci = std::getenv("CI");
  return ci == nullptr || std::string(ci) != "true";
}

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  std::string error;

  Rgb At(int x, int y) const {
    const auto i = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                        static_cast<std::size_t>(x));
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
  // Pixel (cx, cy) of the 9x16 cell at column x, row y (1-based).
  Rgb Cell(int x, int y, int cx, int cy) const { return At((x - 1) * 9 + cx, (y - 1) * 16 + cy); }
};

Picture ReadPng(const std::string& path) {
  Picture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    picture.error = image.message;
    return picture;
  }
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) == 0) {
    picture.error = image.message;
  }
  png_image_free(&image);
  return picture;
}

// The colour type and bit depth of the file's header (IHDR comes first, behind the
// 8-byte signature, its length and its name).
std::pair<int, int> HeaderTypeAndDepth(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::array<char, 26> head{};
  in.read(head.data(), head.size());
  return {static_cast<std::uint8_t>(head[25]), static_cast<std::uint8_t>(head[24])};
}

// A 720x400 picture of `colours` different colours in bands of 9-pixel runs, the kind of
// runs a VGA picture has, with one colour's components far apart from the next.
picture::RgbImage PictureOf(int colours) {
  picture::RgbImage image;
  image.pixels.resize(static_cast<std::size_t>(image.width * image.height) * 3);
  for (std::size_t pixel = 0; pixel < image.pixels.size() / 3; ++pixel) {
    const auto colour = static_cast<std::uint32_t>((pixel / 9) % static_cast<std::size_t>(colours));
    const std::uint32_t rgb = colour * 0x9E3779u;  // spread over the 24 bits
    image.pixels[3 * pixel] = static_cast<std::uint8_t>(rgb >> 16);
    image.pixels[3 * pixel + 1] = static_cast<std::uint8_t>(rgb >> 8);
    image.pixels[3 * pixel + 2] = static_cast<std::uint8_t>(rgb);
  }
  return image;
}

TEST(PngWriterTest, PicturesDecodeToTheirExactColoursInTheSmallestFittingForm) {
  constexpr int kPalette = 3;
  constexpr int kRgb = 2;
  struct Case {
    int colours;
    int colour_type;
    int bit_depth;
  };
  const Case cases[] = {{1, kPalette, 1},  {2, kPalette, 1},   {3, kPalette, 2}, {16, kPalette, 4},
                        {17, kPalette, 8}, {256, kPalette, 8}, {257, kRgb, 8},   {5000, kRgb, 8}};
  const TempDir dir("zarne-png");
  for (const Case& c : cases) {
    const picture::RgbImage image = PictureOf(c.colours);
    const std::string path = dir.File("p" + std::to_string(c.colours) + ".png");
    ASSERT_EQ(headless::WritePng(path, image), "") << c.colours;
    EXPECT_EQ(HeaderTypeAndDepth(path), std::make_pair(c.colour_type, c.bit_depth))
        << c.colours << " colours";
    const Picture picture = ReadPng(path);
    ASSERT_EQ(picture.error, "") << c.colours;
    EXPECT_EQ(picture.width, image.width);
    EXPECT_EQ(picture.height, image.height);
    EXPECT_TRUE(picture.rgb == image.pixels) << c.colours << " colours decode differently";
  }
}

// The headless host writes pictures of colour numbers, whose palette comes from the colours
// the rasteriser saw drawn. Each screen must decode to exactly the RGB picture of the same
// screen, in the fewest bits: a colour that no pixel shows (the background behind a full
// line-drawing block, a blinking glyph's hidden foreground) takes no entry, and two colour
// numbers the DAC shows alike take one.
TEST(PngWriterTest, ColourNumberPicturesDecodeToTheRgbPictureOfTheSameScreen) {
  std::array<picture::VgaFont::Glyph, 256> glyphs{};
  glyphs[0xDB].fill(0xFF);  // a full block, ninth column repeated
  glyphs['#'].fill(0xFF);   // full too, but its ninth column stays background
  glyphs['A'] = {0x10, 0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0xC6, 0x00};
  const picture::VgaFont font(glyphs);
  struct Case {
    const char* title;
    std::uint8_t fill_attribute;  // every cell a blank in this attribute
    std::uint8_t character;       // then cell (5, 3)
    std::uint8_t attribute;
    bool grey_as_white;  // the DAC shows colour 7 as colour 15
    picture::BlinkMode blink;
    int bit_depth;
    // Cells across the screen in colours 1, 3, 5, 9, 12 and 14 besides: a 4-bit picture
    // whose colour numbers leave gaps (entries no pixel shows).
    bool spread = false;
  };
  const Case cases[] = {
      {"one colour", 0x10, ' ', 0x10, false, picture::BlinkMode::kBlink, 1},
      {"a block hides its background", 0x10, 0xDB, 0x4E, false, picture::BlinkMode::kBlink, 1},
      {"a block with a ninth column", 0x10, '#', 0x4E, false, picture::BlinkMode::kBlink, 2},
      {"a glyph in two colours", 0x00, 'A', 0x1E, false, picture::BlinkMode::kBlink, 2},
      {"blink hidden", 0x00, 'A', 0x9E, false, picture::BlinkMode::kBlink, 1},
      {"bright backgrounds", 0x00, 'A', 0x9E, false, picture::BlinkMode::kBright, 2},
      {"two numbers alike", 0x70, 'A', 0x0F, true, picture::BlinkMode::kBlink, 1},
      {"colours spread out", 0x00, 'A', 0x1E, false, picture::BlinkMode::kBlink, 4, true},
  };
  const TempDir dir("zarne-png");
  for (const Case& c : cases) {
    platform::ScreenBuffer screen;
    screen.Fill(' ', c.fill_attribute);
    screen.SetCell(2 * 80 + 4, c.character, c.attribute);
    if (c.spread) {
      const std::uint8_t colours[] = {1, 3, 5, 9, 12, 14};
      for (int cell = 0; cell < 80 * 25; cell += 7) {
        screen.SetCell(cell, 'A',
                       static_cast<std::uint8_t>(colours[cell % 6] << 4 | colours[(cell + 1) % 6]));
      }
    }
    platform::Vga vga;
    if (c.grey_as_white) {
      platform::DacTable dac = vga.Dac();
      const std::size_t grey = 3 * std::size_t{platform::Vga::DacIndexOfColour(7)};
      const std::size_t white = 3 * std::size_t{platform::Vga::DacIndexOfColour(15)};
      std::copy_n(dac.begin() + static_cast<std::ptrdiff_t>(white), 3,
                  dac.begin() + static_cast<std::ptrdiff_t>(grey));
      vga.WriteDac(dac);
    }
    picture::RasterOptions options;
    options.blink = c.blink;
    options.blink_visible = false;
    picture::RgbImage rgb;
    picture::RasteriseScreen(screen, vga, font, options, rgb);
    picture::ColourNumberImage numbers;
    picture::RasteriseScreen(screen, vga, font, options, numbers);
    const std::string path = dir.File("n.png");
    ASSERT_EQ(headless::WritePng(path, numbers), "") << c.title;
    EXPECT_EQ(HeaderTypeAndDepth(path), std::make_pair(3, c.bit_depth)) << c.title;
    const Picture picture = ReadPng(path);
    ASSERT_EQ(picture.error, "") << c.title;
    EXPECT_TRUE(picture.rgb == rgb.pixels) << c.title << ": decodes differently";
  }
}

// Every character in every attribute, over glyphs of scattered bits in every blink mode:
// the picture of colour numbers, drawn four bits a pixel two cells at a time, decodes to
// the RGB picture of the same screen pixel for pixel (a nibble out of place at any column
// shows).
TEST(PngWriterTest, AScreenOfEveryCellDecodesToItsRgbPicture) {
  std::array<picture::VgaFont::Glyph, 256> glyphs{};
  std::uint32_t state = 20261225;
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  for (auto& glyph : glyphs) {
    for (auto& row : glyph) row = static_cast<std::uint8_t>(next());
  }
  const picture::VgaFont font(glyphs);
  platform::ScreenBuffer screen;
  for (int cell = 0; cell < 80 * 25; ++cell) {
    screen.SetCell(cell, static_cast<std::uint8_t>(cell), static_cast<std::uint8_t>(next()));
  }
  const TempDir dir("zarne-png");
  for (const picture::BlinkMode blink :
       {picture::BlinkMode::kBlink, picture::BlinkMode::kSteady, picture::BlinkMode::kBright}) {
    const picture::RasterOptions options{blink, false};
    picture::RgbImage rgb;
    picture::RasteriseScreen(screen, platform::Vga(), font, options, rgb);
    picture::ColourNumberImage numbers;
    picture::RasteriseScreen(screen, platform::Vga(), font, options, numbers);
    const std::string path = dir.File("every.png");
    ASSERT_EQ(headless::WritePng(path, numbers), "");
    const Picture picture = ReadPng(path);
    ASSERT_EQ(picture.error, "");
    EXPECT_TRUE(picture.rgb == rgb.pixels) << static_cast<int>(blink);
  }
}

// The rows of colour numbers go into the file as they lie: rows that are not laid out as
// the picture's size says (a lead byte that is no filter type of 0, too few bytes) are an
// error, and no file is left.
TEST(PngWriterTest, ColourNumberRowsLaidOutWronglyAreRefused) {
  std::array<picture::VgaFont::Glyph, 256> glyphs{};
  const picture::VgaFont font(glyphs);
  platform::ScreenBuffer screen;
  screen.Fill(' ', 0x1E);
  picture::ColourNumberImage numbers;
  picture::RasteriseScreen(screen, platform::Vga(), font, {}, numbers);
  const TempDir dir("zarne-png");
  picture::ColourNumberImage bad_lead = numbers;
  bad_lead.rows[picture::ColourNumberImage::RowBytes(720) * 7] = 1;
  picture::ColourNumberImage short_rows = numbers;
  short_rows.rows.pop_back();
  for (const picture::ColourNumberImage* image : {&bad_lead, &short_rows}) {
    const std::string path = dir.File("bad.png");
    EXPECT_NE(headless::WritePng(path, *image), "");
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

class PngBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(ZARNE_BINARY, X_OK) != 0) GTEST_SKIP() << "no zarneview at " << ZARNE_BINARY;
    if (FontMissingOutsideCi()) GTEST_SKIP() << "no " << picture::VgaFont::kDefaultPath;
  }
  TempDir dir_{"zarne-png"};
};

TEST_F(PngBinaryTest, ShowWritesTheScreenAsAVgaPicture) {
  // Full block, lower half block, a horizontal line and 'A', yellow on blue.
  dir_.Put("art.ans",
           "\x1B[1;33;44m\xDB\xDC\xC4"
           "A\x1B[0m");
  const Outcome run =
      RunBinary({"--headless", "--show", "art.ans", "--png", "shot.png"}, dir_.Str());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "") << "no dump without --dump";
  const Picture picture = ReadPng(dir_.File("shot.png"));
  ASSERT_EQ(picture.error, "");
  ASSERT_EQ(picture.width, 720);
  ASSERT_EQ(picture.height, 400);
  EXPECT_EQ(picture.Cell(1, 1, 0, 0), kYellow);
  EXPECT_EQ(picture.Cell(1, 1, 8, 15), kYellow);  // 0xDB fills its ninth column too
  EXPECT_EQ(picture.Cell(2, 1, 4, 0), kBlue);
  EXPECT_EQ(picture.Cell(2, 1, 4, 15), kYellow);
  EXPECT_EQ(picture.Cell(3, 1, 8, 7), kYellow);  // the line joins the next cell
  EXPECT_EQ(picture.Cell(3, 1, 8, 0), kBlue);
  EXPECT_EQ(picture.Cell(4, 1, 8, 7), kBlue);  // a letter's ninth column is background
  EXPECT_EQ(picture.Cell(5, 1, 4, 4), kBlack);
  EXPECT_EQ(picture.At(719, 399), kBlack);
}

TEST_F(PngBinaryTest, BlinkModeDecidesWhatAttributeBitSevenShows) {
  dir_.Put("art.ans", "\x1B[1;5;33;44m\xDB ");
  struct Case {
    const char* mode;
    Rgb block;
    Rgb space;
  };
  const Case cases[] = {
      {"blink", kYellow, kBlue}, {"steady", kYellow, kBlue}, {"bright", kYellow, kBrightBlue}};
  for (const Case& c : cases) {
    const std::string name = std::string(c.mode) + ".png";
    const Outcome run = RunBinary(
        {"--headless", "--show", "art.ans", "--png", name, "--blink", c.mode}, dir_.Str());
    ASSERT_EQ(run.exit_code, 0) << c.mode << ": " << run.err;
    const Picture picture = ReadPng(dir_.File(name));
    ASSERT_EQ(picture.error, "") << c.mode;
    EXPECT_EQ(picture.Cell(1, 1, 3, 3), c.block) << c.mode;
    EXPECT_EQ(picture.Cell(2, 1, 3, 3), c.space) << c.mode;
  }
}

TEST_F(PngBinaryTest, EachSnapWritesTheNextNumberedPicture) {
  viewer_test::FixturePack pack;
  pack.AddFile("ONE.ZAR", "\x1B[1;31mone\x1A");
  pack.AddFile("TWO.ZAR", "\x1B[1;32mtwo\x1A");
  ::mkdir((pack.Dir() / "out").c_str(), 0755);
  const Outcome run = RunBinary({"--headless", "--keys", "snap down snap esc", "--png",
                                 "out/shot.png", "--dump", "out/d.txt"},
                                pack.Dir().string());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(viewer_test::ParseDumps(pack.ReadFile("out/d.txt")).size(), 3u);
  const Picture first = ReadPng((pack.Dir() / "out/shot-001.png").string());
  const Picture second = ReadPng((pack.Dir() / "out/shot-002.png").string());
  const Picture last = ReadPng((pack.Dir() / "out/shot.png").string());
  ASSERT_EQ(first.error, "");
  ASSERT_EQ(second.error, "");
  ASSERT_EQ(last.error, "");
  EXPECT_FALSE(std::filesystem::exists(pack.Dir() / "out/shot-003.png"));
  EXPECT_EQ(first.width, 720);
  EXPECT_EQ(second.height, 400);
  // The browser shows; moving the highlight changes the picture.
  EXPECT_NE(first.rgb, std::vector<std::uint8_t>(first.rgb.size(), 0));
  EXPECT_NE(first.rgb, second.rgb);
}

// Rows with a yellow full block at a column that tells the row: marker n at column
// n % 79 + 1 (a glyph in column 80 would wrap), the rest of the row black, each row ended
// with CR LF.
std::string MarkerRows(int first, int count) {
  std::string text;
  for (int n = first; n < first + count; ++n) {
    if (n % 79 > 0) text += "\x1B[" + std::to_string(n % 79) + "C";
    text += "\x1B[1;33m\xDB\x1B[0m\r\n";
  }
  return text;
}

TEST_F(PngBinaryTest, WholePictureHoldsThePieceFromItsFirstRowToItsLastWritten) {
  struct Case {
    const char* name;
    std::string art;
    int rows;
    int first_marker;  // -1: the rows hold no markers
  };
  const std::vector<Case> cases = {
      {"3,000 rows", MarkerRows(0, 3000), 3000, 0},
      {"cleared half way: only what follows the clear",
       MarkerRows(0, 100) + "\x1B[2J" + MarkerRows(500, 40), 40, 500},
      {"shorter than the screen", MarkerRows(7, 5), 5, 7},
      {"full rows that wrap: the blank row the last wrap brings in is left out",
       "\x1B[44m" + std::string(30 * 80, 'x'), 30, -1},
      {"nothing drawn: one blank row", "", 1, -1},
  };
  for (const Case& c : cases) {
    dir_.Put("art.ans", c.art);
    const Outcome run =
        RunBinary({"--headless", "--show", "art.ans", "--png", "whole.png", "--whole"}, dir_.Str());
    ASSERT_EQ(run.exit_code, 0) << c.name << ": " << run.err;
    const Picture picture = ReadPng(dir_.File("whole.png"));
    ASSERT_EQ(picture.error, "") << c.name;
    ASSERT_EQ(picture.width, 720) << c.name;
    ASSERT_EQ(picture.height, c.rows * 16) << c.name;
    if (c.first_marker < 0) continue;
    for (int row = 1; row <= c.rows; ++row) {
      const int column = (c.first_marker + row - 1) % 79 + 1;
      ASSERT_EQ(picture.Cell(column, row, 4, 8), kYellow) << c.name << " row " << row;
      ASSERT_EQ(picture.Cell(column % 80 + 1, row, 4, 8), kBlack) << c.name << " row " << row;
    }
  }
  EXPECT_EQ(RunBinary({"--headless", "--show", "art.ans", "--whole"}, dir_.Str()).exit_code, 2)
      << "--whole without --png";
}

TEST_F(PngBinaryTest, PicturesThatCannotBeWrittenAreErrors) {
  dir_.Put("art.ans", "abc");
  ::mkdir(dir_.File("taken").c_str(), 0755);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--png", "no/such/dir/x.png"}, "cannot write PNG 'no/such/dir/x.png'"},
      {{"--png", "taken"}, "cannot write PNG 'taken'"},
      {{"--png", "/dev/full"}, "cannot write PNG '/dev/full'"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--headless", "--show", "art.ans"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = RunBinary(args, dir_.Str());
    EXPECT_EQ(run.exit_code, 2) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "no"));

  // A snap that cannot be written ends the session as a failed dump does.
  viewer_test::FixturePack pack;
  ::mkdir((pack.Dir() / "shot-001.png").c_str(), 0755);
  const Outcome run =
      RunBinary({"--headless", "--keys", "snap esc", "--png", "shot.png"}, pack.Dir().string());
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_NE(run.err.find("cannot write PNG 'shot-001.png'"), std::string::npos) << run.err;
}

// The numbered snaps are names the host makes inside the pack, where the pack may have put
// anything: a link is neither followed nor replaced, and a file of an earlier run is
// replaced without being cut (a hard link to it keeps what it held). The name the user
// gave is written as any program writes a named file, through a link too.
TEST_F(PngBinaryTest, SnapsNeverWriteThroughWhatThePackPutAtTheirNames) {
  viewer_test::FixturePack pack;
  const TempDir outside("zarne-png-outside");
  outside.Put("victim", "not to be cut");
  const auto at = [&](const char* name) { return (pack.Dir() / name).string(); };
  ASSERT_EQ(::symlink(outside.File("victim").c_str(), at("shot-001.png").c_str()), 0);
  const Outcome linked =
      RunBinary({"--headless", "--keys", "snap esc", "--png", "shot.png"}, pack.Dir().string());
  EXPECT_EQ(linked.exit_code, 2);
  EXPECT_NE(linked.err.find("cannot write PNG 'shot-001.png'"), std::string::npos) << linked.err;
  EXPECT_EQ(outside.Get("victim"), "not to be cut");
  EXPECT_TRUE(std::filesystem::is_symlink(at("shot-001.png")));

  pack.AddFile("EARLIER.PNG", "an earlier run's snap");
  ASSERT_EQ(::link(at("EARLIER.PNG").c_str(), at("named-001.png").c_str()), 0);
  ASSERT_EQ(::symlink(outside.File("named.png").c_str(), at("named.png").c_str()), 0);
  const Outcome again =
      RunBinary({"--headless", "--keys", "snap esc", "--png", "named.png"}, pack.Dir().string());
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(pack.ReadFile("EARLIER.PNG"), "an earlier run's snap");
  EXPECT_EQ(ReadPng(at("named-001.png")).error, "");
  EXPECT_EQ(ReadPng(outside.File("named.png")).error, "") << "the named path follows its link";
  for (const auto& entry : std::filesystem::directory_iterator(pack.Dir())) {
    EXPECT_EQ(entry.path().filename().string().find(".png."), std::string::npos)
        << "a temporary left: " << entry.path();
  }
}

// A signal while a numbered snap is written (held at its rename by the slow-calls shim)
// ends the run with its new file removed, beside the layer.
TEST_F(PngBinaryTest, ASignalWhileASnapIsWrittenLeavesNoTemporaryFile) {
  if (!headless::PngWritingAvailable()) GTEST_SKIP() << "a build without libpng";
  for (const int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal_number);
    viewer_test::FixturePack pack;
    const TempDir layers("zarne-layers");
    const std::vector<std::string> args = {ZARNE_BINARY, "--headless", "--keys",
                                           "snap esc",   "--png",      "shot.png"};
    test_support::SlowedChild run(args, pack.Dir(), "shot-001.png.*", layers.Path());
    const std::string held = run.HeldAt();
    ASSERT_FALSE(held.empty()) << "no snap was written: " << run.Output();
    EXPECT_TRUE(std::filesystem::exists(pack.Dir() / held)) << held;
    const int status = run.Signal(signal_number);
    ASSERT_TRUE(WIFSIGNALED(status)) << status << " " << run.Output();
    EXPECT_EQ(WTERMSIG(status), signal_number);
    for (const auto& entry : std::filesystem::directory_iterator(pack.Dir())) {
      EXPECT_EQ(entry.path().filename().string().find(".png"), std::string::npos)
          << "left: " << entry.path();
    }
    EXPECT_TRUE(test_support::LayersUnder(layers.Path()).empty()) << "a private layer was left";
  }
}

TEST_F(PngBinaryTest, BadPictureOptionsStopBeforeTheProgramRuns) {
  dir_.Put("art.ans", "abc");
  dir_.Put("bad.psf", "not a font");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--headless", "--dump", "d.txt", "--font", "absent.psf.gz"},
       "font 'absent.psf.gz': No such file"},
      {{"--headless", "--dump", "d.txt", "--font=bad.psf"}, "font 'bad.psf': not a PSF1"},
      {{"--headless", "--dump", "d.txt", "--blink", "sometimes"}, "unknown blink mode 'sometimes'"},
      {{}, "--png belongs to the headless host"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    for (const char* more : {"--show", "art.ans", "--png", "p.png"}) args.emplace_back(more);
    const Outcome run = RunBinary(args, dir_.Str());
    EXPECT_EQ(run.exit_code, 2) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(dir_.Has("d.txt")) << c.message;
    EXPECT_FALSE(dir_.Has("p.png")) << c.message;
  }
}

#else

// Without libpng the pictures can't be read back here; the binary writes them all the same.
TEST(PngBinaryTest, WithoutLibpngToReadItBackAPngIsStillWritten) {
  if (::access(ZARNE_BINARY, X_OK) != 0) GTEST_SKIP() << "no zarneview at " << ZARNE_BINARY;
  const TempDir dir("zarne-png");
  dir.Put("art.ans", "abc");
  const Outcome run = RunBinary({"--headless", "--show", "art.ans", "--png", "p.png"}, dir.Str());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  ASSERT_TRUE(dir.Has("p.png"));
  EXPECT_EQ(dir.Get("p.png").substr(0, 8), std::string("\x89PNG\r\n\x1A\n"));
}

#endif

}  // namespace
