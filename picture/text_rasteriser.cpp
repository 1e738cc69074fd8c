#include "picture/text_rasteriser.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include "picture/dac_colour.hpp"

namespace picture {
namespace {

using Rgb = Rgb8;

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

// A pixel is an RGB colour (three bytes) or an attribute colour number (one byte, drawn by
// the specialisation below).
template <typename Pixel>
void DrawCell(std::uint8_t* cell_origin, const VgaFont::Glyph& glyph, bool ninth_repeats,
              const Pixel& foreground, const Pixel& background, bool glyph_shown) {
  constexpr std::size_t kRowStride = kScreenPixelWidth * sizeof(Pixel);
  for (int row = 0; row < kCellPixelHeight; ++row) {
    std::uint8_t* at = cell_origin + static_cast<std::size_t>(row) * kRowStride;
    const unsigned bits = glyph_shown ? glyph[static_cast<std::size_t>(row)] : 0U;
    for (int column = 0; column < VgaFont::kGlyphWidth; ++column) {
      PutPixel(at, (bits & (0x80U >> column)) != 0 ? foreground : background);
      at += sizeof(Pixel);
    }
    PutPixel(at, ninth_repeats && (bits & 0x01U) != 0 ? foreground : background);
  }
}

// Colour numbers eight pixels at a time: each glyph row's bits spread to a byte mask that
// picks the foreground's bytes from the background's, stored as one word.
struct ByteMasks {
  std::array<std::uint64_t, 256> of{};
  constexpr ByteMasks() {
    for (std::size_t bits = 0; bits < 256; ++bits) {
      std::uint64_t mask = 0;
      for (int column = 0; column < 8; ++column) {
        // The leftmost pixel (bit 7) is the first byte in memory.
        const int shift =
            std::endian::native == std::endian::little ? 8 * column : 8 * (7 - column);
        if ((bits & (0x80U >> column)) != 0) mask |= std::uint64_t{0xFF} << shift;
      }
      of[bits] = mask;
    }
  }
};
constexpr ByteMasks kByteMasks;

template <>
void DrawCell<std::uint8_t>(std::uint8_t* cell_origin, const VgaFont::Glyph& glyph,
                            bool ninth_repeats, const std::uint8_t& foreground,
                            const std::uint8_t& background, bool glyph_shown) {
  const std::uint64_t fore = std::uint64_t{foreground} * 0x0101010101010101u;
  const std::uint64_t back = std::uint64_t{background} * 0x0101010101010101u;
  for (int row = 0; row < kCellPixelHeight; ++row) {
    std::uint8_t* at = cell_origin + static_cast<std::size_t>(row) * kScreenPixelWidth;
    const unsigned bits = glyph_shown ? glyph[static_cast<std::size_t>(row)] : 0U;
    const std::uint64_t mask = kByteMasks.of[bits];
    const std::uint64_t eight = (fore & mask) | (back & ~mask);
    std::memcpy(at, &eight, sizeof eight);
    at[8] = ninth_repeats && (bits & 0x01U) != 0 ? foreground : background;
  }
}

// The colours a cell drawn as DrawCell draws it shows, one bit each: the foreground where a
// pixel of the glyph is set, the background where one of its 9x16 is not.
std::uint16_t ColoursShown(const VgaFont::Glyph& glyph, bool ninth_repeats, const CellLook& look) {
  unsigned any = 0;
  unsigned all = 0xFF;
  if (look.glyph_shown) {
    for (const std::uint8_t bits : glyph) {
      any |= bits;
      all &= bits;
    }
  } else {
    all = 0;
  }
  const bool background_shown = all != 0xFF || !ninth_repeats;
  return static_cast<std::uint16_t>((any != 0 ? 1U << look.foreground : 0U) |
                                    (background_shown ? 1U << look.background : 0U));
}

// The cells of text rows [begin_row, end_row) into `pixels` (720x400 of `Pixel`), the
// attribute colours as `colours` has them; returns the colours shown, one bit each.
template <typename Pixel>
std::uint16_t DrawCells(std::span<const std::uint8_t> bytes, const VgaFont& font,
                        const RasterOptions& options, const std::array<Pixel, 16>& colours,
                        std::uint8_t* pixels, int begin_row, int end_row) {
  std::uint16_t shown = 0;
  constexpr std::size_t kRowStride = kScreenPixelWidth * sizeof(Pixel);
  for (int y = begin_row; y < end_row; ++y) {
    for (int x = 0; x < platform::kColumns; ++x) {
      const auto cell = static_cast<std::size_t>(y * platform::kColumns + x);
      const std::uint8_t character = bytes[2 * cell];
      const CellLook look = LookOf(bytes[2 * cell + 1], options);
      std::uint8_t* origin = pixels +
                             static_cast<std::size_t>(y * kCellPixelHeight) * kRowStride +
                             static_cast<std::size_t>(x * kCellPixelWidth) * sizeof(Pixel);
      DrawCell(origin, font.GlyphOf(character), RepeatsEighthColumn(character),
               colours[static_cast<std::size_t>(look.foreground)],
               colours[static_cast<std::size_t>(look.background)], look.glyph_shown);
      shown |= ColoursShown(font.GlyphOf(character), RepeatsEighthColumn(character), look);
    }
  }
  return shown;
}

template <typename Pixel>
std::uint16_t DrawScreen(const platform::ScreenBuffer& screen, const VgaFont& font,
                         const RasterOptions& options, const std::array<Pixel, 16>& colours,
                         std::uint8_t* pixels, int begin_row = 0, int end_row = platform::kRows) {
  return DrawCells(std::span<const std::uint8_t>(screen.Bytes()), font, options, colours, pixels,
                   begin_row, end_row);
}

}  // namespace

void RasteriseScreen(const platform::ScreenBuffer& screen, const platform::Vga& vga,
                     const VgaFont& font, const RasterOptions& options, RgbImage& out) {
  RasteriseRows(screen, vga, font, options, 0, platform::kRows, out);
}

void RasteriseRows(const platform::ScreenBuffer& screen, const platform::Vga& vga,
                   const VgaFont& font, const RasterOptions& options, int first_row,
                   int row_count, RgbImage& out) {
  static_assert(sizeof(Rgb) == 3);
  constexpr std::size_t kRgbBytes = std::size_t{3} * kScreenPixelWidth * kScreenPixelHeight;
  if (out.width != kScreenPixelWidth || out.height != kScreenPixelHeight ||
      out.pixels.size() != kRgbBytes) {
    out.width = kScreenPixelWidth;
    out.height = kScreenPixelHeight;
    out.pixels.resize(kRgbBytes);
  }
  const int begin = std::max(first_row, 0);
  const int end = std::min(first_row + std::max(row_count, 0), platform::kRows);
  if (begin >= end) return;
  DrawScreen(screen, font, options, AttributeColours(vga), out.pixels.data(), begin, end);
}

void RasteriseScreen(const platform::ScreenBuffer& screen, const platform::Vga& vga,
                     const VgaFont& font, const RasterOptions& options, ColourNumberImage& out) {
  out.width = kScreenPixelWidth;
  out.height = kScreenPixelHeight;
  out.colours = AttributeColours(vga);
  out.pixels.resize(std::size_t{kScreenPixelWidth} * kScreenPixelHeight);
  std::array<std::uint8_t, 16> numbers{};
  for (std::size_t n = 0; n < numbers.size(); ++n) numbers[n] = static_cast<std::uint8_t>(n);
  out.shown = DrawScreen(screen, font, options, numbers, out.pixels.data());
}

void RasteriseCellRows(std::span<const std::uint8_t> cells, const platform::Vga& vga,
                       const VgaFont& font, const RasterOptions& options,
                       ColourNumberImage& out) {
  const int rows = static_cast<int>(cells.size() / platform::kRowBytes);
  out.width = kScreenPixelWidth;
  out.height = rows * kCellPixelHeight;
  out.colours = AttributeColours(vga);
  out.pixels.resize(std::size_t{kScreenPixelWidth} * static_cast<std::size_t>(out.height));
  std::array<std::uint8_t, 16> numbers{};
  for (std::size_t n = 0; n < numbers.size(); ++n) numbers[n] = static_cast<std::uint8_t>(n);
  out.shown = DrawCells(cells, font, options, numbers, out.pixels.data(), 0, rows);
}

}  // namespace picture
