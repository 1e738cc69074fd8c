// zarneview itself in a sixel terminal: xterm as a VT340 on Xvfb runs `zarneview --show`
// of an art file with the display chosen by asking the terminal (auto), and the screen's
// picture region is compared with the headless host's --png of the same file (also of
// pieces in a look of their own: a font and palette, 8-pixel letters): every pixel
// within two levels of 255 (sixel colours travel as whole percentages, 2.55 levels apart:
// a colour off the VGA's standard palette comes back up to two levels off). The picture
// stands in the middle of the terminal, on black.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/hosts/pixels/xterm_screen.hpp"
#include "tests/support/png_picture.hpp"
#include "tests/support/run_binary.hpp"
#include "tests/support/temp_dir.hpp"

namespace pixels_test {
namespace {

using namespace std::chrono_literals;

using Png = test_support::PngPicture;

// Art of every colour pair, line-drawing characters (their ninth column) and text.
std::string TestArt() {
  std::string art;
  for (int row = 0; row < 24; ++row) {
    for (int column = 0; column < 80; ++column) {
      const int colour = (row * 80 + column) % 128;
      art += "\x1B[0;" + std::string(colour & 8 ? "1;" : "") + std::to_string(30 + (colour & 7)) +
             ";" + std::to_string(40 + (colour >> 4 & 7)) + "m";
      art += static_cast<char>(column % 3 == 0 ? 0xC4 : column % 3 == 1 ? 0xB1 : 'A' + row);
    }
  }
  return art + "\x1B[0m";
}

// Whether the picture is on the screen with its top left at (left, top).
bool MatchesAt(const Screen& screen, const Png& want, int left, int top) {
  if (left + want.width > screen.width || top + want.height > screen.height) return false;
  for (int y = 0; y < want.height; ++y) {
    for (int x = 0; x < want.width; ++x) {
      const std::uint8_t* w = &want.rgb[static_cast<std::size_t>((y * want.width + x) * 3)];
      const std::uint8_t* got = screen.At(left + x, top + y);
      for (int k = 0; k < 3; ++k) {
        if (std::abs(w[k] - got[k]) > 2) return false;
      }
    }
  }
  return true;
}

struct Place {
  int left = -1;
  int top = -1;
};

// Where the picture is on the screen, waiting a while for xterm to draw it.
Place FindPicture(const Png& want) {
  for (auto waited = 0ms; waited < 15s; waited += 250ms) {
    std::this_thread::sleep_for(250ms);
    const std::optional<Screen> screen = Grab();
    if (!screen) return {};
    for (int top = 0; top + want.height <= screen->height; ++top) {
      for (int left = 0; left + want.width <= screen->width; ++left) {
        if (MatchesAt(*screen, want, left, top)) return {left, top};
      }
    }
  }
  return {};
}

struct Shown {
  test_support::TempDir dir{"zarne-xterm"};
  std::string file = "ART.ANS";
  Png want;
};

// The headless host's PNG of the art, and the art in a scratch directory: the test art,
// or a file copied from `from` when given.
void MakeArt(Shown& shown, const std::string& from = "") {
  if (from.empty()) {
    std::ofstream(shown.dir.File(shown.file), std::ios::binary) << TestArt();
  } else {
    std::filesystem::copy_file(from, shown.dir.File(shown.file));
  }
  const test_support::Outcome png = test_support::RunBinary(
      {"--headless", "--show", shown.file, "--png", "want.png"}, shown.dir.Str());
  ASSERT_EQ(png.exit_code, 0) << png.err;
  shown.want = test_support::ReadPngPicture(shown.dir.File("want.png"));
}

std::string ShowCommand(const Shown& shown) {
  return "cd " + test_support::ShellQuote(shown.dir.Str()) + " && exec " +
         test_support::ShellQuote(ZARNE_BINARY) + " --show " +
         test_support::ShellQuote(shown.file) + " 2>err";
}

TEST(ZarneviewInXterm, ShowsThePictureThePngHas) {
  std::vector<test_support::LookPiece> pieces = {{"ART.ANS", 720, 400}};
  for (const test_support::LookPiece& piece : test_support::LookPieces()) pieces.push_back(piece);
  for (const test_support::LookPiece& piece : pieces) {
    SCOPED_TRACE(piece.file);
    Shown shown;
    shown.file = piece.file;
    ASSERT_NO_FATAL_FAILURE(
        MakeArt(shown, piece.file == "ART.ANS" ? "" : ZARNE_LOOK_PIECES "/" + piece.file));
    ASSERT_EQ(shown.want.width, piece.width);
    ASSERT_EQ(shown.want.height, piece.height);
    Xterm xterm({"-ti", "vt340", "-xrm", "XTerm*maxGraphicSize: 2000x2000", "-geometry",
                 "130x40+0+0", "-bw", "0", "-e", "sh", "-c", ShowCommand(shown)});
    const Place place = FindPicture(shown.want);
    EXPECT_GE(place.left, 0) << "the picture is nowhere on the screen as the PNG has it";
  }
}

// xterm at 132x43 on its white background, with its default limits, answers none of the
// size reports (CSI 16 t, 14 t): the system's pixel size gives the cell, and the picture
// stands in the middle, on black.
TEST(ZarneviewInXterm, ThePictureStandsInTheMiddleOnBlack) {
  Shown shown;
  ASSERT_NO_FATAL_FAILURE(MakeArt(shown));
  ASSERT_EQ(shown.want.width, 720);
  Xterm xterm({"-ti", "vt340", "-bg", "white", "-geometry", "132x43+0+0", "-bw", "0", "-e", "sh",
               "-c", ShowCommand(shown)});
  const Place place = FindPicture(shown.want);
  ASSERT_GE(place.left, 0) << "the picture is nowhere on the screen as the PNG has it";
  const std::optional<Screen> screen = Grab();
  ASSERT_TRUE(screen);
  // The window's extent: xterm's inner border, in its background, runs along its top row.
  const auto white = [&](int x, int y) {
    const std::uint8_t* p = screen->At(x, y);
    return p[0] > 200 && p[1] > 200 && p[2] > 200;
  };
  int width = 0;
  while (width < screen->width && white(width, 0)) ++width;
  int height = 0;
  while (height < screen->height && white(0, height)) ++height;
  ASSERT_GT(width, 720);
  ASSERT_GT(height, 400);
  // Centred in whole cells (at most one cell off, 132 columns of the window's width), the
  // terminal's last line kept free below.
  const int cell_width = width / 132;
  const int cell_height = height / 43;
  const int right = width - place.left - 720;
  EXPECT_GT(place.left, 2 * cell_width) << "the picture at the left edge";
  EXPECT_LE(std::abs(place.left - right), cell_width + 4) << place.left << " " << right;
  const int bottom = height - place.top - 400 - cell_height;
  EXPECT_GT(place.top, 2 * cell_height) << "the picture at the top edge";
  EXPECT_LE(std::abs(place.top - bottom), cell_height + 4) << place.top << " " << bottom;
  // The margin is black on every side, not the terminal's white.
  const auto black = [&](int x, int y) {
    const std::uint8_t* p = screen->At(x, y);
    return p[0] < 8 && p[1] < 8 && p[2] < 8;
  };
  EXPECT_TRUE(black(place.left / 2, place.top + 200)) << "left";
  EXPECT_TRUE(black(place.left + 720 + right / 2, place.top + 200)) << "right";
  EXPECT_TRUE(black(place.left + 360, place.top / 2)) << "above";
  EXPECT_TRUE(black(place.left + 360, place.top + 400 + bottom / 2)) << "below";
}

}  // namespace
}  // namespace pixels_test
