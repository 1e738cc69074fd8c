// The terminal host's picture display end to end without a terminal: a machine's screen
// drawn by PixelScreen, its bytes decoded by the strict protocol models, and the pixels
// compared with the rasteriser's picture of the same screen: the whole frame, a news step
// (one text row changed) and a fade step (the DAC changed), in kitty graphics and sixel, at
// scales 1 and 2.

#include "hosts/terminal/pixel_screen.hpp"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "picture/screen_frame.hpp"
#include "platform/host.hpp"
#include "tests/hosts/pixels/kitty_model.hpp"
#include "tests/hosts/pixels/sixel_model.hpp"

namespace pixels_test {
namespace {

using pixels::Protocol;

class StillHost final : public platform::Host {
 public:
  std::uint64_t NowMicros() override { return 0; }
  std::uint64_t TimeOfDayMicros() override { return 0; }
  void SleepUntil(std::uint64_t) override {}
  void WaitForKeys(platform::Keyboard&, std::uint64_t) override {}
};

// Glyphs unlike each other, so that a cell drawn from the wrong glyph shows.
picture::VgaFont TestFont() {
  std::array<picture::VgaFont::Glyph, 256> glyphs{};
  for (int code = 0; code < 256; ++code) {
    for (int row = 0; row < picture::VgaFont::kGlyphHeight; ++row) {
      glyphs[static_cast<std::size_t>(code)][static_cast<std::size_t>(row)] =
          static_cast<std::uint8_t>(code * 37 + row * 11);
    }
  }
  return picture::VgaFont(glyphs);
}

void FillScreen(platform::Pc& pc, int seed) {
  for (int cell = 0; cell < platform::kCells; ++cell) {
    const int value = cell * 7 + seed * 13;
    pc.Screen().SetCell(cell, static_cast<std::uint8_t>(value % 251),
                        static_cast<std::uint8_t>((value / 3) % 128));
  }
}

Percent ToPercent(const std::uint8_t* rgb) {
  Percent p{};
  for (std::size_t k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>((rgb[k] * 100 + 127) / 255);
  return p;
}

struct Case {
  Protocol protocol;
  int scale;
};

class PixelScreenCases : public ::testing::TestWithParam<Case> {
 protected:
  static constexpr int kCellWidth = 10;
  static constexpr int kCellHeight = 20;

  PixelScreenCases()
      : pc_(host_), sixel_(Columns() * kCellWidth, Rows() * kCellHeight, kCellWidth, kCellHeight) {
    pc_.Video().SetCursorShape({0x20, 0});  // no cursor: its phase is not what is tested
    pixels::GraphicsSupport reports;
    // A sixel terminal that says how large an image it takes.
    reports.sixel_max_width_px = 2000;
    reports.sixel_max_height_px = 2000;
    screen_.emplace(GetParam().protocol, reports, TestFont(), picture::BlinkMode::kBlink,
                    pixels::Alignment::kTopLeft);
    const bool fits =
        screen_->Resize({Columns(), Rows(), Columns() * kCellWidth, Rows() * kCellHeight});
    EXPECT_TRUE(fits);
    EXPECT_EQ(screen_->Layout().scale, GetParam().scale);
  }

  // The room of a terminal that fits the picture at the case's scale and no larger.
  static int Columns() { return 72 * GetParam().scale + 3; }
  static int Rows() { return 20 * GetParam().scale + 2; }

  std::string Draw(std::uint64_t now_micros = 0) {
    std::string out;
    screen_->Draw(pc_, now_micros, out);
    if (GetParam().protocol == Protocol::kKitty) {
      kitty_.Feed(out);
    } else {
      sixel_.Feed(out);
    }
    return out;
  }

  // What the models show against the rasteriser's picture of the machine now.
  void ExpectShown(std::uint64_t now_micros = 0) {
    picture::RgbImage want;
    picture::DrawFrame(pc_.Screen(), pc_.Video(), font_, picture::BlinkMode::kBlink,
                       picture::LookAt(now_micros, pc_.Screen(), picture::BlinkMode::kBlink,
                                       pc_.Console().Cursor(), pc_.Video().GetCursorShape()),
                       want);
    const int scale = GetParam().scale;
    if (GetParam().protocol == Protocol::kKitty) {
      ASSERT_EQ(kitty_.Images().size(), 1u);
      const KittyImage& image = kitty_.Images().begin()->second;
      ASSERT_EQ(image.width, want.width * scale);
      ASSERT_EQ(image.height, want.height * scale);
      for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
          const auto* w =
              &want.pixels[static_cast<std::size_t>(((y / scale) * want.width + x / scale) * 3)];
          const auto* g = &image.rgb[static_cast<std::size_t>((y * image.width + x) * 3)];
          if (!std::equal(w, w + 3, g)) FAIL() << "kitty pixel (" << x << ", " << y << ") differs";
        }
      }
      return;
    }
    for (int y = 0; y < want.height * scale; ++y) {
      for (int x = 0; x < want.width * scale; ++x) {
        const auto* w =
            &want.pixels[static_cast<std::size_t>(((y / scale) * want.width + x / scale) * 3)];
        if (sixel_.At(x, y) != ToPercent(w))
          FAIL() << "sixel pixel (" << x << ", " << y << ") differs";
      }
    }
  }

  StillHost host_;
  platform::Pc pc_;
  picture::VgaFont font_ = TestFont();
  std::optional<terminal::PixelScreen> screen_;
  KittyModel kitty_;
  SixelModel sixel_;
};

TEST_P(PixelScreenCases, FrameNewsStepAndFadeStepArriveAsTheRasterisersPicture) {
  FillScreen(pc_, 1);
  const std::string frame = Draw();
  ASSERT_NO_FATAL_FAILURE(ExpectShown());

  // A news step: the text of row 1 moves on, the rest stays.
  for (int column = 0; column < platform::kColumns; ++column) {
    pc_.Screen().SetCell(platform::kColumns + column, static_cast<std::uint8_t>('A' + column % 26),
                         0x1E);
  }
  const std::string step = Draw();
  ASSERT_NO_FATAL_FAILURE(ExpectShown());
  EXPECT_LT(step.size() * 4, frame.size()) << "a news step sends its band, not the screen";
  if (GetParam().protocol == Protocol::kSixel) {
    // The band starts on the cell row that holds pixel row 16 * scale and spans the text row.
    const SixelImageFacts& band = sixel_.Images().back();
    const int top = 16 * GetParam().scale / kCellHeight * kCellHeight;
    EXPECT_EQ(band.top_px, top);
    EXPECT_GE(band.top_px + band.height, 32 * GetParam().scale);
    EXPECT_LT(band.height, 16 * GetParam().scale + kCellHeight + 6);
  }

  // Nothing changed: nothing goes out.
  EXPECT_EQ(Draw(), "");

  // A fade step: every DAC entry dimmed.
  platform::DacTable dac = pc_.Video().Dac();
  for (std::uint8_t& level : dac) level = static_cast<std::uint8_t>(level * 3 / 4);
  pc_.Video().WriteDac(dac);
  const std::string fade = Draw();
  ASSERT_NO_FATAL_FAILURE(ExpectShown());
  EXPECT_GT(fade.size(), step.size() * 4) << "a fade step is a frame";
  if (GetParam().protocol == Protocol::kSixel) {
    EXPECT_EQ(sixel_.Images().back().height, 400 * GetParam().scale) << "a fade step is a frame";
  } else {
    EXPECT_EQ(fade.find("a=T"), std::string::npos) << "the image is edited, not placed again";
  }
}

// The cursor drawn, moved (its old cell drawn again) and in its hidden phase; a blinking
// cell in both phases: the rows the display draws again are the ones that changed.
TEST_P(PixelScreenCases, CursorAndBlinkPhasesArriveAsTheyShow) {
  FillScreen(pc_, 3);
  pc_.Screen().SetCell(7 * platform::kColumns + 9, 'B', 0x8E);  // blinking yellow on black
  pc_.Video().SetCursorShape({13, 15});
  pc_.GotoXY(5, 10);
  // Moments of the 70 Hz frame count: the cursor shows for 8 frames of 16, blink for 16 of 32.
  constexpr std::uint64_t kFrameMicros = 1'000'000 / 70 + 1;
  const std::uint64_t moments[] = {0, 9 * kFrameMicros, 17 * kFrameMicros, 20 * kFrameMicros};
  for (const std::uint64_t now : moments) {
    SCOPED_TRACE("at " + std::to_string(now) + " us");
    Draw(now);
    ASSERT_NO_FATAL_FAILURE(ExpectShown(now));
    pc_.GotoXY(static_cast<int>(6 + now % 7), static_cast<int>(12 + now % 5));
  }
}

// A piece's own look set on the VGA mid-run (8-pixel letters, a font of 8 rows): the
// picture of its size arrives whole, its rows after that as they change, and the VGA's
// own look again brings the 720x400 picture back.
TEST_P(PixelScreenCases, APiecesOwnLookArrivesAtItsSize) {
  FillScreen(pc_, 4);
  Draw();
  ASSERT_NO_FATAL_FAILURE(ExpectShown());
  std::vector<std::uint8_t> glyphs(256 * 8);
  for (std::size_t i = 0; i < glyphs.size(); ++i) glyphs[i] = static_cast<std::uint8_t>(i * 29 + 3);
  pc_.Video().SetCharacterWidth(platform::kEightPixelCharacters);
  pc_.Video().LoadFont(
      std::make_shared<const platform::TextFont>(platform::TextFont{8, 256, glyphs}));
  Draw();
  ASSERT_NO_FATAL_FAILURE(ExpectShown());
  pc_.Screen().SetCell(10 * platform::kColumns + 3, 'Z', 0x4E);
  Draw();
  ASSERT_NO_FATAL_FAILURE(ExpectShown());
  pc_.Video().ResetTextLook();
  Draw();
  ASSERT_NO_FATAL_FAILURE(ExpectShown());
}

// A kitty terminal whose reports tell of a text area of 32000x32000 pixels (a cell of
// 400x1280): the scale is the budget's, and the frame arrives whole at it.
TEST(PixelScreen, HugeReportedRoomIsShownAtTheBudgetsScale) {
  StillHost host;
  platform::Pc pc(host);
  pc.Video().SetCursorShape({0x20, 0});
  FillScreen(pc, 2);
  pixels::GraphicsSupport reports;
  reports.kitty = true;
  reports.text_width_px = 32000;
  reports.text_height_px = 32000;
  terminal::PixelScreen screen(Protocol::kKitty, reports, TestFont(), picture::BlinkMode::kBlink,
                               pixels::Alignment::kTopLeft);
  ASSERT_TRUE(screen.Resize({80, 25, 0, 0}));
  ASSERT_EQ(screen.Layout().scale, pixels::kMaxPixelScale);
  std::string out;
  screen.Draw(pc, 0, out);
  KittyModel kitty;
  ASSERT_NO_THROW(kitty.Feed(out));
  picture::RgbImage want;
  picture::DrawFrame(pc.Screen(), pc.Video(), TestFont(), picture::BlinkMode::kBlink,
                     picture::LookAt(0, pc.Screen(), picture::BlinkMode::kBlink,
                                     pc.Console().Cursor(), pc.Video().GetCursorShape()),
                     want);
  const KittyImage& image = kitty.Images().begin()->second;
  constexpr int kScale = pixels::kMaxPixelScale;
  ASSERT_EQ(image.width, 720 * kScale);
  ASSERT_EQ(image.height, 400 * kScale);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const auto* w =
          &want.pixels[static_cast<std::size_t>(((y / kScale) * want.width + x / kScale) * 3)];
      const auto* g = &image.rgb[static_cast<std::size_t>((y * image.width + x) * 3)];
      if (!std::equal(w, w + 3, g)) FAIL() << "kitty pixel (" << x << ", " << y << ") differs";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Protocols, PixelScreenCases,
                         ::testing::Values(Case{Protocol::kKitty, 1}, Case{Protocol::kKitty, 2},
                                           Case{Protocol::kSixel, 1}, Case{Protocol::kSixel, 2}),
                         [](const auto& param_info) {
                           return std::string(param_info.param.protocol == Protocol::kKitty
                                                  ? "Kitty"
                                                  : "Sixel") +
                                  "Scale" + std::to_string(param_info.param.scale);
                         });

}  // namespace
}  // namespace pixels_test
