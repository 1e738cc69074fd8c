#include "picture/text_rasteriser.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include "picture/dac_colour.hpp"

namespace picture {
namespace {

using Rgb = Rgb8;

constexpr std::size_t kBytesPerPixel = 3;
constexpr std::size_t kRowStride = kScreenPixelWidth * kBytesPerPixel;

// The sixteen attribute colours as the DAC shows them now.
std::array<Rgb, 16> AttributeColours(const platform::Vga& vga) {
  std::array<Rgb, 16> colours{};
  for (int colour = 0; colour < 16; ++colour) {
    colours[static_cast<std::size_t>(colour)] = AttributeColourRgb(vga, colour);
  }
  return colours;
}

struct CellLook {
  int foreground = 7;
  int background = 0;
  bool glyph_shown = true;
};

CellLook LookOf(std::uint8_t attribute, const RasterOptions& options) {
  CellLook look;
  look.foreground = attribute & 0x0F;
  look.background = (attribute >> 4) & 0x07;
  const bool bit7 = (attribute & 0x80) != 0;
  switch (options.blink) {
    case BlinkMode::kBlink: look.glyph_shown = !bit7 || options.blink_visible; break;
    case BlinkMode::kSteady: break;
    case BlinkMode::kBright: look.background = attribute >> 4; break;
  }
  return look;
}

// The line-drawing characters carry their eighth column into the ninth, so that
// horizontal lines join across cells.
bool RepeatsEighthColumn(std::uint8_t character) { return character >= 0xC0 && character <= 0xDF; }

void PutPixel(std::uint8_t* at, const Rgb& rgb) {
  at[0] = rgb[0];
  at[1] = rgb[1];
  at[2] = rgb[2];
}

void DrawCell(std::uint8_t* cell_origin, const VgaFont::Glyph& glyph, bool ninth_repeats,
              const Rgb& foreground, const Rgb& background, bool glyph_shown) {
  for (int row = 0; row < kCellPixelHeight; ++row) {
    std::uint8_t* at = cell_origin + static_cast<std::size_t>(row) * kRowStride;
    const unsigned bits = glyph_shown ? glyph[static_cast<std::size_t>(row)] : 0U;
    for (int column = 0; column < VgaFont::kGlyphWidth; ++column) {
      PutPixel(at, (bits & (0x80U >> column)) != 0 ? foreground : background);
      at += kBytesPerPixel;
    }
    PutPixel(at, ninth_repeats && (bits & 0x01U) != 0 ? foreground : background);
  }
}

}  // namespace

void RasteriseScreen(const platform::ScreenBuffer& screen, const platform::Vga& vga,
                     const VgaFont& font, const RasterOptions& options, RgbImage& out) {
  RasteriseRows(screen, vga, font, options, 0, platform::kRows, out);
}

void RasteriseRows(const platform::ScreenBuffer& screen, const platform::Vga& vga,
                   const VgaFont& font, const RasterOptions& options, int first_row,
                   int end_row, RgbImage& out) {
  out.width = kScreenPixelWidth;
  out.height = kScreenPixelHeight;
  out.pixels.resize(kRowStride * kScreenPixelHeight);
  const std::array<Rgb, 16> colours = AttributeColours(vga);
  const auto& bytes = screen.Bytes();
  for (int y = std::max(first_row, 0); y < std::min(end_row, platform::kRows); ++y) {
    for (int x = 0; x < platform::kColumns; ++x) {
      const auto cell = static_cast<std::size_t>(y * platform::kColumns + x);
      const std::uint8_t character = bytes[2 * cell];
      const CellLook look = LookOf(bytes[2 * cell + 1], options);
      std::uint8_t* origin = out.pixels.data() +
                             static_cast<std::size_t>(y * kCellPixelHeight) * kRowStride +
                             static_cast<std::size_t>(x * kCellPixelWidth) * kBytesPerPixel;
      DrawCell(origin, font.GlyphOf(character), RepeatsEighthColumn(character),
               colours[static_cast<std::size_t>(look.foreground)],
               colours[static_cast<std::size_t>(look.background)], look.glyph_shown);
    }
  }
}

}  // namespace picture
