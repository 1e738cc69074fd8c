#pragma once
// The VGA in 80x25 colour text mode as pixels: 720x400, each cell 9x16. The ninth column
// repeats the eighth for the line-drawing characters 0xC0-0xDF and is background for the
// rest. Colours go through the palette registers and the DAC as the Vga has them, and to
// 8 bits as dac_colour.hpp says. The RGB pictures follow a look that a viewer set on the
// VGA for a piece (8-pixel characters, a loaded font: text_look.hpp), and are then of that
// look's size; the colour-number pictures here are the VGA's own look.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "picture/dac_colour.hpp"
#include "picture/vga_font.hpp"
#include "platform/screen_buffer.hpp"
#include "platform/vga.hpp"

namespace picture {

inline constexpr int kCellPixelWidth = 9;
inline constexpr int kCellPixelHeight = 16;
inline constexpr int kScreenPixelWidth = platform::kColumns * kCellPixelWidth;  // 720
inline constexpr int kScreenPixelHeight = platform::kRows * kCellPixelHeight;   // 400

// What attribute bit 7 does.
enum class BlinkMode {
  kBlink,   // the VGA's default: bit 7 blinks the foreground, background from bits 4-6
  kSteady,  // bit 7 ignored: background from bits 4-6, foreground always shown
  kBright,  // bit 7 selects the bright backgrounds 8-15 (no blinking)
};

// The mode chosen for a run (--blink), or none: the VGA's own, blink, or the bright
// backgrounds where a viewer set them for a piece (Vga::BlinkEnabled).
using BlinkChoice = std::optional<BlinkMode>;
inline BlinkMode ShownBlinkMode(BlinkChoice chosen, const platform::Vga& vga) {
  if (chosen) return *chosen;
  return vga.BlinkEnabled() ? BlinkMode::kBlink : BlinkMode::kBright;
}

// The VGA blinks at one cycle per 32 frames of 70 Hz: 16 frames shown, 16 hidden.
inline constexpr int kBlinkHalfPeriodFrames = 16;

// Row-major RGB, three bytes a pixel, top left first.
struct RgbImage {
  int width = kScreenPixelWidth;
  int height = kScreenPixelHeight;
  std::vector<std::uint8_t> pixels;  // width * height * 3
};

struct RasterOptions {
  BlinkMode blink = BlinkMode::kBlink;
  // In kBlink mode: false during the half of the blink cycle in which blinking
  // characters show as their background.
  bool blink_visible = true;
};

// The colours a cell shows under the blink mode: attribute bit 7 blinks the glyph, is
// ignored, or brightens the background. `foreground_mask` is 0x0F, or 0x07 where bit 3
// picks a font's second set of glyphs.
struct CellLook {
  int foreground = 7;
  int background = 0;
  bool glyph_shown = true;
};
inline CellLook CellLookOf(std::uint8_t attribute, const RasterOptions& options,
                           std::uint8_t foreground_mask = 0x0F) {
  CellLook look;
  look.foreground = attribute & foreground_mask;
  look.background = (attribute >> 4) & 0x07;
  const bool bit7 = (attribute & 0x80) != 0;
  switch (options.blink) {
    case BlinkMode::kBlink:
      look.glyph_shown = !bit7 || options.blink_visible;
      break;
    case BlinkMode::kSteady:
      break;
    case BlinkMode::kBright:
      look.background = attribute >> 4;
      break;
  }
  return look;
}

// The same picture as attribute colour numbers, two pixels a byte (the left one in the
// high four bits), beside the sixteen colours as the DAC shows them: a sixth of the memory
// of RGB, and a picture file needs no search for the colours in use (`shown`, which the
// rasteriser fills as it draws; a writer of the picture trusts it to hold every colour of
// the pixels). Each row is led by a byte that stays 0, so the rows are exactly those of a
// PNG of four bits a pixel stored unfiltered (filter type 0), and a writer compresses them
// as they lie: memory first touched is dear, and a picture is drawn once and written once.
struct ColourNumberImage {
  int width = kScreenPixelWidth;
  int height = kScreenPixelHeight;
  std::array<Rgb8, 16> colours{};  // attribute colour -> RGB
  std::vector<std::uint8_t> rows;  // height rows of RowBytes(width)
  std::uint16_t shown = 0;         // bit n: some pixel is colour n

  static constexpr std::size_t RowBytes(int width) {
    return 1 + (static_cast<std::size_t>(width) + 1) / 2;
  }
};

// Draws the whole screen into `out` (resized as needed): 720x400 in the VGA's own look,
// else 80 cells of CellWidthOf by 25 of CellHeightOf.
void RasteriseScreen(const platform::ScreenBuffer& screen, const platform::Vga& vga,
                     const VgaFont& font, const RasterOptions& options, RgbImage& out);
// Draws only the text rows `first_row` .. `first_row + row_count - 1` (0-based, clipped to
// the screen) into `out`, whose other pixels stay as they are; an `out` not yet of the
// picture's size is sized first. The rows come out as RasteriseScreen draws them.
void RasteriseRows(const platform::ScreenBuffer& screen, const platform::Vga& vga,
                   const VgaFont& font, const RasterOptions& options, int first_row, int row_count,
                   RgbImage& out);
void RasteriseScreen(const platform::ScreenBuffer& screen, const platform::Vga& vga,
                     const VgaFont& font, const RasterOptions& options, ColourNumberImage& out);

// Draws rows of 80 cells in the screen's layout (two bytes a cell, row after row; any
// number of whole rows, as a whole piece has) into `out`, 720 pixels wide and 16 a row.
void RasteriseCellRows(std::span<const std::uint8_t> cells, const platform::Vga& vga,
                       const VgaFont& font, const RasterOptions& options, ColourNumberImage& out);

}  // namespace picture
