#include "picture/text_rasteriser.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include "picture/dac_colour.hpp"
#include "picture/text_look.hpp"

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

// The line-drawing characters carry their eighth column into the ninth, so that
// horizontal lines join across cells.
bool RepeatsEighthColumn(std::uint8_t character) { return character >= 0xC0 && character <= 0xDF; }

void PutPixel(std::uint8_t* at, const Rgb& rgb) {
  at[0] = rgb[0];
  at[1] = rgb[1];
  at[2] = rgb[2];
}

// A colour's three bytes in a word, in the order memory holds them (the fourth is 0).
std::uint32_t RgbWord(const Rgb& rgb) {
  std::uint32_t word = 0;
  std::memcpy(&word, rgb.data(), sizeof(Rgb));
  return word;
}

void DrawCell(std::uint8_t* cell_origin, const VgaFont::Glyph& glyph, bool ninth_repeats,
              const Rgb& foreground, const Rgb& background, bool glyph_shown) {
  constexpr std::size_t kRowStride = kScreenPixelWidth * sizeof(Rgb);
  const std::uint32_t fore = RgbWord(foreground);
  const std::uint32_t back = RgbWord(background);
  for (int row = 0; row < kCellPixelHeight; ++row) {
    std::uint8_t* at = cell_origin + static_cast<std::size_t>(row) * kRowStride;
    const unsigned bits = glyph_shown ? glyph[static_cast<std::size_t>(row)] : 0U;
    // The glyph's eight pixels picked by masks, each stored as a word three bytes after
    // the one before: a word's fourth byte is the next pixel's first, which that pixel
    // (the ninth: three bytes, the cell's last) then writes.
    for (int column = 0; column < VgaFont::kGlyphWidth; ++column) {
      const std::uint32_t mask = 0U - ((bits >> (7 - column)) & 1U);
      const std::uint32_t word = (fore & mask) | (back & ~mask);
      std::memcpy(at, &word, sizeof word);
      at += sizeof(Rgb);
    }
    PutPixel(at, ninth_repeats && (bits & 0x01U) != 0 ? foreground : background);
  }
}

// Colour numbers four bits a pixel: each glyph row's bits spread to a mask of four bits a
// pixel, the leftmost pixel in the highest four, that picks the foreground's from the
// background's.
struct NibbleMasks {
  std::array<std::uint32_t, 256> of{};
  constexpr NibbleMasks() {
    for (std::size_t bits = 0; bits < 256; ++bits) {
      std::uint32_t mask = 0;
      for (int column = 0; column < 8; ++column) {
        if ((bits & (0x80U >> column)) != 0) mask |= 0xFU << (28 - 4 * column);
      }
      of[bits] = mask;
    }
  }
};
constexpr NibbleMasks kNibbleMasks;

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

// The cells of text rows [begin_row, end_row) into `pixels` (720x400 RGB), the attribute
// colours as `colours` has them.
void DrawCells(std::span<const std::uint8_t> bytes, const VgaFont& font,
               const RasterOptions& options, const std::array<Rgb, 16>& colours,
               std::uint8_t* pixels, int begin_row, int end_row) {
  constexpr std::size_t kRowStride = kScreenPixelWidth * sizeof(Rgb);
  for (int y = begin_row; y < end_row; ++y) {
    for (int x = 0; x < platform::kColumns; ++x) {
      const auto cell = static_cast<std::size_t>(y * platform::kColumns + x);
      const std::uint8_t character = bytes[2 * cell];
      const CellLook look = CellLookOf(bytes[2 * cell + 1], options);
      std::uint8_t* origin = pixels + static_cast<std::size_t>(y * kCellPixelHeight) * kRowStride +
                             static_cast<std::size_t>(x * kCellPixelWidth) * sizeof(Rgb);
      DrawCell(origin, font.GlyphOf(character), RepeatsEighthColumn(character),
               colours[static_cast<std::size_t>(look.foreground)],
               colours[static_cast<std::size_t>(look.background)], look.glyph_shown);
    }
  }
}

// A cell as the packed drawing needs it for each of its pixel rows.
struct PackedCell {
  const VgaFont::Glyph* glyph = nullptr;
  std::uint32_t foreground = 0;  // the colour number in each four bits
  std::uint32_t background = 0;
  bool ninth_repeats = false;
  bool glyph_shown = true;
};

// A cell's nine pixels in pixel row `line` of it, four bits each, the leftmost highest.
std::uint64_t CellNibbles(const PackedCell& cell, int line) {
  const unsigned bits = cell.glyph_shown ? (*cell.glyph)[static_cast<std::size_t>(line)] : 0U;
  const std::uint32_t mask = kNibbleMasks.of[bits];
  const std::uint32_t eight = (cell.foreground & mask) | (cell.background & ~mask);
  const std::uint32_t ninth =
      (cell.ninth_repeats && (bits & 0x01U) != 0 ? cell.foreground : cell.background) & 0x0FU;
  return (std::uint64_t{eight} << 4) | ninth;
}

void StoreBigEndian(std::uint8_t* at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(value >> (56 - 8 * i));
}

// The cells' rows (80 cells each) into `out` as ColourNumberImage lays them out, a pixel
// row at a time: two cells' nine pixels each are 72 bits, nine whole bytes. Returns the
// colours shown, one bit each.
std::uint16_t DrawPackedCells(std::span<const std::uint8_t> bytes, const VgaFont& font,
                              const RasterOptions& options, std::uint8_t* out, int text_rows) {
  constexpr std::size_t kRowBytes = ColourNumberImage::RowBytes(kScreenPixelWidth);
  static_assert(platform::kColumns % 2 == 0);
  std::uint16_t shown = 0;
  std::array<PackedCell, platform::kColumns> cells;
  for (int y = 0; y < text_rows; ++y) {
    for (std::size_t x = 0; x < cells.size(); ++x) {
      const std::size_t cell = static_cast<std::size_t>(y) * cells.size() + x;
      const std::uint8_t character = bytes[2 * cell];
      const CellLook look = CellLookOf(bytes[2 * cell + 1], options);
      const VgaFont::Glyph& glyph = font.GlyphOf(character);
      cells[x] = {&glyph, static_cast<std::uint32_t>(look.foreground) * 0x11111111U,
                  static_cast<std::uint32_t>(look.background) * 0x11111111U,
                  RepeatsEighthColumn(character), look.glyph_shown};
      shown |= ColoursShown(glyph, RepeatsEighthColumn(character), look);
    }
    for (int line = 0; line < kCellPixelHeight; ++line) {
      std::uint8_t* at = out + static_cast<std::size_t>(y * kCellPixelHeight + line) * kRowBytes;
      *at++ = 0;  // the row's lead byte
      for (std::size_t x = 0; x < cells.size(); x += 2) {
        const std::uint64_t left = CellNibbles(cells[x], line);
        const std::uint64_t right = CellNibbles(cells[x + 1], line);
        StoreBigEndian(at, (left << 28) | (right >> 8));
        at[8] = static_cast<std::uint8_t>(right);
        at += 9;
      }
    }
  }
  return shown;
}

}  // namespace

void RasteriseScreen(const platform::ScreenBuffer& screen, const platform::Vga& vga,
                     const VgaFont& font, const RasterOptions& options, RgbImage& out) {
  RasteriseRows(screen, vga, font, options, 0, platform::kRows, out);
}

void RasteriseRows(const platform::ScreenBuffer& screen, const platform::Vga& vga,
                   const VgaFont& font, const RasterOptions& options, int first_row, int row_count,
                   RgbImage& out) {
  static_assert(sizeof(Rgb) == 3);
  if (HasOwnLook(vga)) {
    RasteriseLookRows(screen, vga, font, options, first_row, row_count, out);
    return;
  }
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
  DrawCells(std::span<const std::uint8_t>(screen.Bytes()), font, options, AttributeColours(vga),
            out.pixels.data(), begin, end);
}

void RasteriseScreen(const platform::ScreenBuffer& screen, const platform::Vga& vga,
                     const VgaFont& font, const RasterOptions& options, ColourNumberImage& out) {
  RasteriseCellRows(std::span<const std::uint8_t>(screen.Bytes()), vga, font, options, out);
}

void RasteriseCellRows(std::span<const std::uint8_t> cells, const platform::Vga& vga,
                       const VgaFont& font, const RasterOptions& options, ColourNumberImage& out) {
  const int rows = static_cast<int>(cells.size() / platform::kRowBytes);
  out.width = kScreenPixelWidth;
  out.height = rows * kCellPixelHeight;
  out.colours = AttributeColours(vga);
  out.rows.resize(ColourNumberImage::RowBytes(out.width) * static_cast<std::size_t>(out.height));
  out.shown = DrawPackedCells(cells, font, options, out.rows.data(), rows);
}

}  // namespace picture
