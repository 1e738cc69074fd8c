// zarneview itself in a sixel terminal: xterm as a VT340 on Xvfb runs `zarneview --show`
// of an art file with the display chosen by asking the terminal (auto), and the screen's
// picture region is compared with the headless host's --png of the same file: every pixel
// within one level of 255 (sixel colours travel as percentages).

#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_binary.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/hosts/pixels/xterm_screen.hpp"

namespace pixels_test {
namespace {

using namespace std::chrono_literals;

struct Png {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

Png ReadPng(const std::string& path) {
  Png picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return picture;
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0) {
    picture = {static_cast<int>(image.width), static_cast<int>(image.height), std::move(rgb)};
  }
  png_image_free(&image);
  return picture;
}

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

// Pixels of the screen at (left, top) more than one level off `want`; -1 when it doesn't fit.
long Mismatches(const Screen& screen, const Png& want, int left, int top) {
  if (left + want.width > screen.width || top + want.height > screen.height) return -1;
  long bad = 0;
  for (int y = 0; y < want.height; ++y) {
    for (int x = 0; x < want.width; ++x) {
      const std::uint8_t* w = &want.rgb[static_cast<std::size_t>((y * want.width + x) * 3)];
      const std::uint8_t* got = screen.At(left + x, top + y);
      for (int k = 0; k < 3; ++k) {
        if (std::abs(w[k] - got[k]) > 1) {
          ++bad;
          break;
        }
      }
    }
  }
  return bad;
}

TEST(ZarneviewInXterm, ShowsThePictureThePngHas) {
  test_support::TempDir dir("zarne-xterm");
  std::ofstream(dir.File("ART.ANS"), std::ios::binary) << TestArt();
  const test_support::Outcome png =
      test_support::RunBinary({"--headless", "--show", "ART.ANS", "--png", "want.png"}, dir.Str());
  ASSERT_EQ(png.exit_code, 0) << png.err;
  const Png want = ReadPng(dir.File("want.png"));
  ASSERT_EQ(want.width, 720);
  ASSERT_EQ(want.height, 400);

  const std::string command = "cd " + test_support::ShellQuote(dir.Str()) + " && exec " +
                              test_support::ShellQuote(ZARNE_BINARY) + " --show ART.ANS 2>err";
  Xterm xterm({"-ti", "vt340", "-xrm", "XTerm*maxGraphicSize: 2000x2000", "-geometry",
               "130x40+0+0", "-bw", "0", "-e", "sh", "-c", command});
  // xterm's inner border is a few pixels; it draws a moment after the bytes are read.
  long best = -1;
  for (auto waited = 0ms; waited < 15s && best != 0; waited += 250ms) {
    std::this_thread::sleep_for(250ms);
    const std::optional<Screen> screen = Grab();
    ASSERT_TRUE(screen) << "no X display";
    for (int border = 0; border <= 4 && best != 0; ++border) {
      const long bad = Mismatches(*screen, want, border, border);
      if (bad >= 0 && (best < 0 || bad < best)) best = bad;
    }
  }
  EXPECT_EQ(best, 0) << "pixels off the PNG at the best border";
}

}  // namespace
}  // namespace pixels_test
