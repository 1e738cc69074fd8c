// The sixel encoder in a real terminal: xterm as a VT340 on an X display (run under Xvfb)
// draws a frame and a band from sixel_xterm_writer, and the screen's pixels are read back
// and compared with the picture: every pixel within one level of 255 (sixel colours travel
// as percentages), at the cell the picture was placed at, at scales 1 and 2.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/hosts/pixels/test_pictures.hpp"
#include "tests/hosts/pixels/xterm_screen.hpp"
#include "tests/support/temp_dir.hpp"

namespace pixels_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Pixels of the scaled picture at (left, top) of the screen more than one level off.
long Mismatches(const Screen& screen, const Picture& picture, int scale, int left, int top) {
  if (left < 0 || top < 0 || left + picture.width * scale > screen.width ||
      top + picture.height * scale > screen.height) {
    return -1;
  }
  long bad = 0;
  for (int y = 0; y < picture.height * scale; ++y) {
    for (int x = 0; x < picture.width * scale; ++x) {
      const std::uint8_t* want = ScaledPixel(picture, scale, x, y);
      const std::uint8_t* got = screen.At(left + x, top + y);
      for (int k = 0; k < 3; ++k) {
        if (std::abs(want[k] - got[k]) > 1) {
          ++bad;
          break;
        }
      }
    }
  }
  return bad;
}

struct XtermRun {
  int scale;
  const char* geometry;  // columns x rows of the xterm window
};

TEST(SixelInXterm, FrameAndBandArriveAsThePicture) {
  for (const XtermRun run : {XtermRun{1, "130x40"}, XtermRun{2, "250x70"}}) {
    SCOPED_TRACE("scale " + std::to_string(run.scale));
    test_support::TempDir dir;
    const fs::path cells = dir.Path() / "cells";
    // xterm's own limit on an image is 1000x1000 pixels; the picture at scale 2 is larger.
    Xterm xterm({"-ti", "vt340", "-xrm", "XTerm*maxGraphicSize: 2000x2000", "-geometry",
                 std::string(run.geometry) + "+0+0", "-bw", "0", "-e", ZARNE_SIXEL_WRITER,
                 std::to_string(run.scale), cells.string()});
    int cell_width = 0;
    int cell_height = 0;
    for (auto waited = 0ms; waited < 10s && cell_height == 0; waited += 100ms) {
      std::this_thread::sleep_for(100ms);
      std::ifstream(cells) >> cell_width >> cell_height;
    }
    ASSERT_GT(cell_height, 0) << "the writer did not run in xterm";
    const Picture want = WithRows(VgaPicture(1), VgaPicture(2), 16, 32);
    // The picture's cell (row 1, column 2), inside xterm's border of a few pixels; xterm
    // draws a moment after the bytes are read.
    long best = -1;
    for (auto waited = 0ms; waited < 10s && best != 0; waited += 250ms) {
      std::this_thread::sleep_for(250ms);
      const std::optional<Screen> screen = Grab();
      ASSERT_TRUE(screen) << "no X display";
      for (int border = 0; border <= 4 && best != 0; ++border) {
        const long bad =
            Mismatches(*screen, want, run.scale, 2 * cell_width + border, cell_height + border);
        if (bad >= 0 && (best < 0 || bad < best)) best = bad;
      }
    }
    EXPECT_EQ(best, 0) << "pixels off the picture at its best border";
  }
}

}  // namespace
}  // namespace pixels_test
