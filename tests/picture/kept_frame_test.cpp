// The kept picture, redrawn row by row: after every update it is the whole picture of the
// same state, pixel for pixel, and it redraws the rows it must and no others.
#include "picture/kept_frame.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/vga.hpp"

namespace picture {
namespace {

using Bands = std::vector<RowBand>;

// Every glyph different, with pixels in its eighth column.
VgaFont PatternFont() {
  std::array<VgaFont::Glyph, 256> glyphs{};
  for (int code = 0; code < 256; ++code) {
    for (int row = 0; row < VgaFont::kGlyphHeight; ++row) {
      glyphs[static_cast<std::size_t>(code)][static_cast<std::size_t>(row)] =
          static_cast<std::uint8_t>(code * 37 + row * 11 + 1);
    }
  }
  return VgaFont(glyphs);
}

// A loaded font of 8 rows, its glyphs unlike the VGA font's.
std::shared_ptr<const platform::TextFont> EightRowFont() {
  std::vector<std::uint8_t> glyphs(256 * 8);
  for (std::size_t i = 0; i < glyphs.size(); ++i) glyphs[i] = static_cast<std::uint8_t>(i * 29 + 3);
  return std::make_shared<const platform::TextFont>(platform::TextFont{8, 256, glyphs});
}

// The machine's state as a display sees it.
struct State {
  platform::ScreenBuffer screen;
  platform::Vga vga;
  BlinkMode blink = BlinkMode::kBlink;
  FrameLook look{};
};

void SetCell(State& state, int x, int y, std::uint8_t character, std::uint8_t attribute) {
  state.screen.SetCell((y - 1) * platform::kColumns + (x - 1), character, attribute);
}

void SetDacEntry(State& state, int entry, std::array<std::uint8_t, 3> rgb) {
  std::array<std::uint8_t, platform::kDacBytes> dac{};
  state.vga.ReadDac(dac);
  for (std::size_t c = 0; c < 3; ++c) dac[static_cast<std::size_t>(entry) * 3 + c] = rgb[c];
  state.vga.WriteDac(dac);
}

RgbImage WholePicture(const State& state, const VgaFont& font) {
  RgbImage image;
  DrawFrame(state.screen, state.vga, font, state.blink, state.look, image);
  return image;
}

// The first row at which two pictures differ, or -1.
int FirstDifferentPixelRow(const RgbImage& a, const RgbImage& b) {
  if (a.width != b.width || a.height != b.height) return 0;
  const std::size_t stride = static_cast<std::size_t>(a.width) * 3;
  for (std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
    if (a.pixels[i] != b.pixels[i]) return static_cast<int>(i / stride);
  }
  return a.pixels.size() == b.pixels.size() ? -1 : 0;
}

std::string Describe(const Bands& bands) {
  std::string text;
  for (const RowBand& band : bands) {
    text += "[" + std::to_string(band.first_row) + "+" + std::to_string(band.row_count) + "]";
  }
  return text.empty() ? "none" : text;
}

TEST(KeptFrame, EachChangeRedrawsItsRowsAndThePictureStaysWhole) {
  const VgaFont font = PatternFont();
  const platform::CursorShape underline{13, 14};
  const platform::CursorShape block{0, 15};
  struct Step {
    std::string what;
    std::function<void(State&)> change;
    Bands redrawn;
  };
  const std::vector<Step> steps = {
      {"the first picture", [](State&) {}, {{0, 25}}},
      {"nothing changed", [](State&) {}, {}},
      {"the news line moves", [](State& s) { SetCell(s, 80, 1, 'N', 0x03); }, {{0, 1}}},
      {"a cell written as it was", [](State& s) { SetCell(s, 80, 1, 'N', 0x03); }, {}},
      {"only an attribute", [](State& s) { SetCell(s, 1, 4, 0, 0x1E); }, {{3, 1}}},
      {"rows 4, 6 and 7",
       [](State& s) {
         SetCell(s, 2, 4, 'a', 0x07);
         SetCell(s, 9, 6, 'b', 0x4F);
         SetCell(s, 70, 7, 0xC4, 0x09);
       },
       {{3, 1}, {5, 2}}},
      {"a DAC entry that a colour shows",
       [](State& s) {
         SetDacEntry(s, 3, {10, 20, 30});
       },
       {{0, 25}}},
      {"a DAC entry that no colour shows",
       [](State& s) {
         SetDacEntry(s, 100, {1, 2, 3});
       },
       {}},
      {"blinking cells on rows 11 and 13",
       [](State& s) {
         SetCell(s, 5, 11, 'B', 0x9E);
         SetCell(s, 40, 13, 'L', 0xC1);
       },
       {{10, 1}, {12, 1}}},
      {"the blink phase hides them",
       [](State& s) { s.look.blink_visible = false; },
       {{10, 1}, {12, 1}}},
      {"and shows them", [](State& s) { s.look.blink_visible = true; }, {{10, 1}, {12, 1}}},
      {"the cursor shows on row 7",
       [&](State& s) {
         s.look = {true, true, {70, 7}, underline};
       },
       {{6, 1}}},
      {"the cell under the cursor changes colour",
       [](State& s) { SetCell(s, 70, 7, 0xC4, 0x0C); },
       {{6, 1}}},
      {"the cursor moves to row 20",
       [&](State& s) {
         s.look = {true, true, {1, 20}, underline};
       },
       {{6, 1}, {19, 1}}},
      {"the cursor changes shape", [&](State& s) { s.look.shape = block; }, {{19, 1}}},
      {"the cursor's phase hides it",
       [](State& s) {
         s.look = {true, false, {}, {}};
       },
       {{19, 1}}},
      {"the cursor shows in the last column of the last row",
       [&](State& s) {
         s.look = {true, true, {80, 25}, block};
       },
       {{24, 1}}},
      {"a cursor off the screen draws nothing",
       [&](State& s) {
         s.look = {true, true, {81, 26}, block};
       },
       {{24, 1}}},
      {"another blink mode", [](State& s) { s.blink = BlinkMode::kBright; }, {{0, 25}}},
      // A piece's own look: a picture of another size, drawn whole; then by rows again.
      {"8-pixel letters",
       [](State& s) { s.vga.SetCharacterWidth(platform::kEightPixelCharacters); },
       {{0, 25}}},
      {"a font of 8 rows", [](State& s) { s.vga.LoadFont(EightRowFont()); }, {{0, 25}}},
      {"a cell in the font's look", [](State& s) { SetCell(s, 5, 9, 'x', 0x2F); }, {{8, 1}}},
      {"the cursor in a cell of 8 rows",
       [&](State& s) {
         s.look = {true, true, {5, 12}, {5, 7}};
       },
       {{11, 1}}},
      {"another font of the same size",
       [](State& s) { s.vga.LoadFont(EightRowFont()); },
       {{0, 25}}},
      {"the VGA's own look again", [](State& s) { s.vga.ResetTextLook(); }, {{0, 25}}},
  };
  State state;
  KeptFrame frame;
  for (const Step& step : steps) {
    step.change(state);
    const auto got = frame.Update(state.screen, state.vga, font, state.blink, state.look);
    const Bands bands(got.begin(), got.end());
    EXPECT_EQ(bands, step.redrawn) << step.what << ": redrew " << Describe(bands);
    EXPECT_EQ(FirstDifferentPixelRow(frame.Image(), WholePicture(state, font)), -1)
        << step.what << ": the kept picture differs from the whole one at this pixel row";
  }
  frame.Forget();
  const auto got = frame.Update(state.screen, state.vga, font, state.blink, state.look);
  EXPECT_EQ(Bands(got.begin(), got.end()), (Bands{{0, 25}})) << "after Forget";
}

TEST(KeptFrame, ALongRunOfMixedChangesKeepsThePictureWhole) {
  const VgaFont font = PatternFont();
  std::mt19937 random(19940101);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  State state;
  KeptFrame frame;
  for (int step = 0; step < 300; ++step) {
    switch (pick(6)) {
      case 0:
      case 1:  // a few cells, blinking ones among them
        for (int n = pick(4); n >= 0; --n) {
          SetCell(state, 1 + pick(80), 1 + pick(25), static_cast<std::uint8_t>(pick(256)),
                  static_cast<std::uint8_t>(pick(256)));
        }
        break;
      case 2:
        SetDacEntry(state, pick(64), {static_cast<std::uint8_t>(pick(64)), 0, 9});
        break;
      case 3:
        state.look.blink_visible = !state.look.blink_visible;
        break;
      case 4:
        state.look.cursor_drawn = pick(3) != 0;
        state.look.cursor = {1 + pick(80), 1 + pick(25)};
        state.look.shape = {static_cast<std::uint8_t>(pick(48)),
                            static_cast<std::uint8_t>(pick(16))};
        break;
      case 5:
        state.blink = static_cast<BlinkMode>(pick(3));
        break;
    }
    frame.Update(state.screen, state.vga, font, state.blink, state.look);
    ASSERT_EQ(FirstDifferentPixelRow(frame.Image(), WholePicture(state, font)), -1)
        << "after step " << step;
  }
}

}  // namespace
}  // namespace picture
