// The kitty encoder's bytes decoded by the protocol model back into the image the terminal
// would hold: a whole frame, a band of one text row, a fade step, the whole-frame
// fallback, deletion.

#include "hosts/pixels/kitty_encoder.hpp"

#include <gtest/gtest.h>

#include "hosts/pixels/pixel_layout.hpp"
#include "tests/hosts/pixels/held_bytes.hpp"
#include "tests/hosts/pixels/kitty_model.hpp"
#include "tests/hosts/pixels/test_pictures.hpp"

namespace pixels_test {
namespace {

using pixels::KittyBandMethod;
using pixels::KittyEncoder;
using pixels::KittyOptions;

struct Case {
  int scale;
  bool compress;
};

class KittyCases : public ::testing::TestWithParam<Case> {
 protected:
  KittyOptions Options(KittyBandMethod method = KittyBandMethod::kEditRootFrame) const {
    return {.image_id = 7, .compress = GetParam().compress, .band_method = method};
  }
  int Scale() const { return GetParam().scale; }

  // The one image the model holds, checked against the picture.
  void ExpectImage(const KittyModel& model, const Picture& picture) const {
    ASSERT_EQ(model.Images().size(), 1u);
    const KittyImage& image = model.Images().at(7);
    ExpectScaledPicture(image.rgb, image.width, image.height, picture, Scale());
  }
};

TEST_P(KittyCases, FrameArrivesAsThePicturePlacedAtItsCell) {
  const Picture picture = VgaPicture(1);
  KittyEncoder encoder(Options());
  std::string out;
  encoder.AppendFrame(out, picture.View(), Scale(), {2, 5});
  KittyModel model;
  ASSERT_NO_THROW(model.Feed(out));
  ExpectImage(model, picture);
  EXPECT_EQ(model.Placements().at(7).row, 2);
  EXPECT_EQ(model.Placements().at(7).column, 5);
  // Uncompressed, the payload needs many chunks; each was checked by the model.
  if (!GetParam().compress) {
    EXPECT_GT(model.Commands(), 100);
  }
}

// A band of the second text row: away from the top, so that a lost offset shows.
TEST_P(KittyCases, RowBandEditsOnlyItsRows) {
  const Picture before = VgaPicture(1);
  const Picture after = WithRows(before, VgaPicture(2), 16, 32);
  KittyEncoder encoder(Options());
  std::string frame;
  encoder.AppendFrame(frame, before.View(), Scale(), {0, 0});
  std::string band;
  encoder.AppendBand(band, after.View(), Scale(), {16, 32});
  KittyModel model;
  ASSERT_NO_THROW(model.Feed(frame));
  ASSERT_NO_THROW(model.Feed(band));
  ExpectImage(model, after);
  // The band's rows and nothing more: 16 of 400 rows.
  EXPECT_LT(band.size() * 10, frame.size());
}

TEST_P(KittyCases, FadeStepReplacesEveryRow) {
  const Picture bright = VgaPicture(3);
  const Picture dim = VgaPicture(3, 40);
  KittyEncoder encoder(Options());
  std::string out;
  encoder.AppendFrame(out, bright.View(), Scale(), {0, 0});
  encoder.AppendBand(out, dim.View(), Scale(), {0, 400});
  KittyModel model;
  ASSERT_NO_THROW(model.Feed(out));
  ExpectImage(model, dim);
}

TEST_P(KittyCases, WholeFrameMethodSendsTheFrameAgainInItsPlace) {
  const Picture before = VgaPicture(1);
  const Picture after = WithRows(before, VgaPicture(4), 16, 32);
  KittyEncoder encoder(Options(KittyBandMethod::kWholeFrame));
  std::string out;
  encoder.AppendFrame(out, before.View(), Scale(), {1, 3});
  encoder.AppendBand(out, after.View(), Scale(), {16, 32});
  KittyModel model;
  ASSERT_NO_THROW(model.Feed(out));
  ExpectImage(model, after);
  EXPECT_EQ(model.Placements().at(7).row, 1);
  EXPECT_EQ(model.Placements().at(7).column, 3);
}

INSTANTIATE_TEST_SUITE_P(ScalesAndCompression, KittyCases,
                         ::testing::Values(Case{1, true}, Case{2, true}, Case{1, false},
                                           Case{3, true}),
                         [](const auto& param_info) {
                           return "scale" + std::to_string(param_info.param.scale) +
                                  (param_info.param.compress ? "_zlib" : "_raw");
                         });

TEST(KittyEncoder, DeleteLeavesNoImage) {
  const Picture picture = VgaPicture(5);
  KittyEncoder encoder;
  std::string out;
  encoder.AppendFrame(out, picture.View(), 1, {0, 0});
  encoder.AppendDelete(out);
  KittyModel model;
  ASSERT_NO_THROW(model.Feed(out));
  EXPECT_TRUE(model.Images().empty());
  EXPECT_TRUE(model.Placements().empty());
}

// At the largest scale the frame is 55 MB of RGB; the encoder holds a few rows of it and a
// little of its zlib stream at a time, whether it sends the frame or edits it whole.
TEST(KittyEncoder, FrameAtTheLargestScaleIsNeverHeldWhole) {
  constexpr int kScale = pixels::kMaxPixelScale;
  const Picture picture = VgaPicture(6);
  for (const bool compress : {true, false}) {
    SCOPED_TRACE(compress ? "zlib" : "raw");
    KittyEncoder encoder({.image_id = 7, .compress = compress});
    std::string out;
    out.reserve(std::size_t{160} << 20);  // what is sent is not what the encoder holds
    StartCountingHeldBytes();
    encoder.AppendFrame(out, picture.View(), kScale, {0, 0});
    encoder.AppendBand(out, picture.View(), kScale, {0, picture.height});
    EXPECT_LT(MostHeldBytes(), std::size_t{2} << 20);
    ASSERT_LE(out.size(), std::size_t{160} << 20);
    KittyModel model;
    ASSERT_NO_THROW(model.Feed(out));
    const KittyImage& image = model.Images().at(7);
    ExpectScaledPicture(image.rgb, image.width, image.height, picture, kScale);
  }
}

TEST(KittyEncoder, BandWithoutItsFrameIsRefusedAndEmptyBandSendsNothing) {
  const Picture picture = VgaPicture(5);
  KittyEncoder encoder;
  std::string out;
  EXPECT_THROW(encoder.AppendBand(out, picture.View(), 1, {16, 32}), std::logic_error);
  encoder.AppendFrame(out, picture.View(), 1, {0, 0});
  EXPECT_THROW(encoder.AppendBand(out, picture.View(), 2, {16, 32}), std::logic_error);
  const std::size_t sent = out.size();
  encoder.AppendBand(out, picture.View(), 1, {16, 16});
  EXPECT_EQ(out.size(), sent);
}

}  // namespace
}  // namespace pixels_test
