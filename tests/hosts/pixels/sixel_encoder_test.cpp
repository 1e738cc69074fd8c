// The sixel encoder's bytes drawn by the protocol model onto a screen of terminal cells:
// a whole frame, a band of one text row at its place, a fade step, at scales 1 and 2 and
// on cells of other heights than the VGA's.

#include "hosts/pixels/sixel_encoder.hpp"

#include <gtest/gtest.h>

#include <set>

#include "tests/hosts/pixels/sixel_model.hpp"
#include "tests/hosts/pixels/test_pictures.hpp"

namespace pixels_test {
namespace {

using pixels::PixelRows;
using pixels::SixelBandRows;
using pixels::SixelGeometry;

// A colour as a sixel colour register carries it.
Percent ToPercent(const std::uint8_t* rgb) {
  Percent p{};
  for (std::size_t k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>((rgb[k] * 100 + 127) / 255);
  return p;
}

struct Terminal {
  int cell_width;
  int cell_height;
  int scale;
};

constexpr int kColumns = 200;
constexpr int kRows = 60;

class SixelCases : public ::testing::TestWithParam<Terminal> {
 protected:
  SixelModel Screen() const {
    return SixelModel(kColumns * GetParam().cell_width, kRows * GetParam().cell_height,
                      GetParam().cell_width, GetParam().cell_height);
  }
  SixelGeometry Geometry() const { return {{2, 3}, GetParam().cell_height}; }
  int Scale() const { return GetParam().scale; }

  // The picture where the geometry puts it, and nothing drawn around it.
  void ExpectPicture(const SixelModel& screen, const Picture& picture) const {
    const int left = 3 * GetParam().cell_width;
    const int top = 2 * GetParam().cell_height;
    const int width = picture.width * Scale();
    const int height = picture.height * Scale();
    for (int y = 0; y < kRows * GetParam().cell_height; ++y) {
      for (int x = 0; x < kColumns * GetParam().cell_width; ++x) {
        const bool inside = x >= left && x < left + width && y >= top && y < top + height;
        const Percent want =
            inside ? ToPercent(ScaledPixel(picture, Scale(), x - left, y - top)) : kNeverDrawn;
        if (screen.At(x, y) != want) {
          FAIL() << "screen pixel (" << x << ", " << y << ") differs"
                 << (inside ? "" : ", outside the picture");
        }
      }
    }
  }
};

TEST_P(SixelCases, FrameDrawsThePictureAtItsCell) {
  const Picture picture = VgaPicture(1);
  std::string out;
  pixels::SixelEncoder().AppendFrame(out, picture.View(), Scale(), Geometry());
  SixelModel screen = Screen();
  ASSERT_NO_THROW(screen.Feed(out));
  ExpectPicture(screen, picture);
}

// A band of the second text row: away from the top, so that a lost offset shows.
TEST_P(SixelCases, RowBandRedrawsItsCellRowsOnly) {
  const Picture before = VgaPicture(1);
  const Picture after = WithRows(before, VgaPicture(2), 16, 32);
  pixels::SixelEncoder encoder;  // one encoder for both, as the display keeps it
  std::string frame;
  encoder.AppendFrame(frame, before.View(), Scale(), Geometry());
  std::string band;
  encoder.AppendBand(band, after.View(), Scale(), {16, 32}, Geometry());
  SixelModel screen = Screen();
  ASSERT_NO_THROW(screen.Feed(frame));
  ASSERT_NO_THROW(screen.Feed(band));
  ExpectPicture(screen, after);
  ASSERT_EQ(screen.Images().size(), 2u);
  const PixelRows rows = SixelBandRows({16, 32}, Scale(), 400, GetParam().cell_height);
  EXPECT_EQ(screen.Images()[1].top_px, 2 * GetParam().cell_height + rows.top);
  EXPECT_EQ(screen.Images()[1].height, rows.bottom - rows.top);
  EXPECT_LT(band.size() * 8, frame.size());
}

TEST_P(SixelCases, FadeStepKeepsEveryColourApart) {
  const Picture bright = VgaPicture(3);
  const Picture dim = VgaPicture(3, 21);
  std::string out;
  pixels::SixelEncoder encoder;
  encoder.AppendFrame(out, bright.View(), Scale(), Geometry());
  encoder.AppendFrame(out, dim.View(), Scale(), Geometry());
  SixelModel screen = Screen();
  ASSERT_NO_THROW(screen.Feed(out));
  ExpectPicture(screen, dim);
  std::set<std::array<std::uint8_t, 3>> colours;
  for (std::size_t i = 0; i < dim.rgb.size(); i += 3) {
    colours.insert({dim.rgb[i], dim.rgb[i + 1], dim.rgb[i + 2]});
  }
  EXPECT_EQ(screen.Images()[1].registers, static_cast<int>(colours.size()));
}

INSTANTIATE_TEST_SUITE_P(Cells, SixelCases,
                         ::testing::Values(Terminal{9, 16, 1}, Terminal{9, 16, 2},
                                           Terminal{10, 21, 1}, Terminal{8, 17, 2}),
                         [](const auto& param_info) {
                           return std::to_string(param_info.param.cell_width) + "x" +
                                  std::to_string(param_info.param.cell_height) + "_scale" +
                                  std::to_string(param_info.param.scale);
                         });

TEST(SixelBandRows, StartOnACellRowAndEndOnASixelRow) {
  struct Row {
    pixels::RowBand band;
    int scale;
    int cell_height;
    PixelRows want;
  };
  const Row rows[] = {
      {{16, 32}, 1, 16, {16, 34}},  // 16 rows widened to three sixel rows
      {{16, 32}, 2, 32, {32, 68}},
      {{16, 32}, 2, 17, {17, 65}},  // from the cell row holding scaled row 32
      {{0, 16}, 1, 20, {0, 18}},
      {{390, 400}, 1, 16, {384, 400}},  // the last sixel row stops at the bottom
      {{16, 32}, 1, 0, {0, 400}},       // unknown cell height: the whole picture
  };
  for (const Row& row : rows) {
    EXPECT_EQ(SixelBandRows(row.band, row.scale, 400, row.cell_height), row.want)
        << "band " << row.band.top << "-" << row.band.bottom << " scale " << row.scale
        << " cell height " << row.cell_height;
  }
}

TEST(SixelRowsNeeded, TheRowsCoveredAndTheCursorsLine) {
  EXPECT_EQ(pixels::SixelRowsNeeded(400, 13), 32);  // xterm's 6x13 font: 31 rows, then the cursor
  EXPECT_EQ(pixels::SixelRowsNeeded(400, 16), 26);  // ends on a row's edge: still one more
  EXPECT_EQ(pixels::SixelRowsNeeded(800, 17), 49);
  EXPECT_THROW(pixels::SixelRowsNeeded(400, 0), std::invalid_argument);
}

TEST(SixelEncoder, OneColourAndTooManyColours) {
  Picture plain;
  plain.width = 12;
  plain.height = 7;
  plain.rgb.assign(12 * 7 * 3, 0xAA);
  std::string out;
  pixels::SixelEncoder().AppendFrame(out, plain.View(), 1, {{0, 0}, 16});
  SixelModel screen(12, 16, 12, 16);
  ASSERT_NO_THROW(screen.Feed(out));
  EXPECT_EQ(screen.At(11, 6), (Percent{67, 67, 67}));
  EXPECT_EQ(screen.At(0, 7), kNeverDrawn);

  Picture rainbow;
  rainbow.width = 300;
  rainbow.height = 1;
  for (int i = 0; i < 300; ++i) {
    rainbow.rgb.insert(rainbow.rgb.end(),
                       {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 256), 0});
  }
  out.clear();
  EXPECT_THROW(pixels::SixelEncoder().AppendFrame(out, rainbow.View(), 1, {{0, 0}, 16}),
               std::invalid_argument);
}

}  // namespace
}  // namespace pixels_test
