/*
 * Draws text cells as pixels for any character width, column count and loaded font, one pixel at a
 * time. Both entry points feed the same cell walk, which resolves each attribute to a foreground
 * and background number and hands every pixel to a callback. One callback packs four-bit colour
 * numbers, the other looks up RGB bytes, so a change to the walk alters both kinds of picture. The
 * remaining functions work out cell sizes and fit a finished colour-number picture to a taller
 * screen shape.
 */
#include "picture/text_look.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace picture {
namespace {

constexpr int kScanLines = 400;  // of the 80x25 text screen, whatever its font

// Pixel 0 goes to the high half of row[1], since row[0] is the lead byte and is never touched;
// pixel 5 lands in the low half of row[3]. `colour` must be 0 to 15, as a larger value would spill
// into the neighbouring pixel.
void PutNibble(std::uint8_t* row, int x, int colour) {
  std::uint8_t& byte = row[1 + x / 2];
  if (x % 2 == 0) {
    byte = static_cast<std::uint8_t>((byte & 0x0F) | (colour << 4));
  } else {
    byte = static_cast<std::uint8_t>((byte & 0xF0) | colour);
  }
}

// The glyph rows of `character` in the loaded font, or in the VGA font.
class Glyphs {
 public:
  // Holds a bare pointer and a reference, owning neither, so the loaded font must stay in place on
  // the Vga while this object is in use.
  Glyphs(const platform::Vga& vga, const VgaFont& font)
      : loaded_(vga.LoadedFont().get()), font_(font) {}
  int Height() const { return loaded_ != nullptr ? loaded_->height : VgaFont::kGlyphHeight; }
  bool TwoSets() const { return loaded_ != nullptr && loaded_->count == 512; }
  std::uint8_t Row(std::uint8_t character, std::uint8_t attribute, int line) const {
    if (loaded_ == nullptr) return font_.GlyphOf(character)[static_cast<std::size_t>(line)];
    const std::size_t glyph =
        character + (TwoSets() && (attribute & 0x08) != 0 ? std::size_t{256} : std::size_t{0});
    // With 512 glyphs of 8 rows, character 65 with attribute bit 3 set is glyph 321, and its row 3
    // is byte 2571. A font with fewer bytes than that gives a blank row.
    const std::size_t at =
        glyph * static_cast<std::size_t>(loaded_->height) + static_cast<std::size_t>(line);
    return at < loaded_->glyphs.size() ? loaded_->glyphs[at] : std::uint8_t{0};
  }

 private:
  const platform::TextFont* loaded_;
  const VgaFont& font_;
};

// Cells of text rows [first_row, end_row) of `columns` cells each, in the look `glyphs`
// and `cell_width` give: `put(x, y, colour)` for every pixel, and the colours drawn.
template <typename PutPixel>
std::uint16_t DrawLookRows(std::span<const std::uint8_t> cells, std::size_t columns,
                           std::size_t first_row, std::size_t end_row, const Glyphs& glyphs,
                           int cell_width, const RasterOptions& options, PutPixel put) {
  const int cell_height = glyphs.Height();
  unsigned shown = 0;
  for (std::size_t y = first_row; y < end_row; ++y) {
    for (std::size_t x = 0; x < columns; ++x) {
      // `cells` must hold at least 2 * columns * end_row bytes; the callers limit end_row to that.
      const std::size_t cell = y * columns + x;
      const std::uint8_t character = cells[2 * cell];
      const std::uint8_t attribute = cells[2 * cell + 1];
      // Bit 3 cannot be both glyph set and brightness: with two sets, attribute 0x0F draws in
      // colour 7 from the second set.
      const CellLook look = CellLookOf(attribute, options,
                                       glyphs.TwoSets() ? std::uint8_t{0x07} : std::uint8_t{0x0F});
      const bool ninth_repeats = character >= 0xC0 && character <= 0xDF;
      const std::size_t top = y * static_cast<std::size_t>(cell_height);
      const std::size_t left = x * static_cast<std::size_t>(cell_width);
      for (int line = 0; line < cell_height; ++line) {
        const unsigned bits = look.glyph_shown ? glyphs.Row(character, attribute, line) : 0U;
        for (int px = 0; px < cell_width; ++px) {
          // Bit 7 is the leftmost pixel. The test for px < 8 also keeps the shift from going
          // negative at the ninth pixel, which reuses bit 0.
          const bool set =
              px < 8 ? ((bits >> (7 - px)) & 1U) != 0 : ninth_repeats && (bits & 1U) != 0;
          const int colour = set ? look.foreground : look.background;
          shown |= 1U << colour;
          put(left + static_cast<std::size_t>(px), top + static_cast<std::size_t>(line), colour);
        }
      }
    }
  }
  return static_cast<std::uint16_t>(shown);
}

}  // namespace

// A loaded font counts even at 16 rows and nine pixels, because the fast path draws only from the
// VgaFont.
bool HasOwnLook(const platform::Vga& vga) {
  return vga.CharacterWidth() != platform::kNinePixelCharacters || vga.LoadedFont() != nullptr;
}

int CellWidthOf(const platform::Vga& vga) { return vga.CharacterWidth(); }

// Must agree with Glyphs::Height, which sizes the pictures drawn here.
int CellHeightOf(const platform::Vga& vga) {
  return vga.LoadedFont() != nullptr ? vga.LoadedFont()->height : VgaFont::kGlyphHeight;
}

void RasteriseLookCells(std::span<const std::uint8_t> cells, int columns, const platform::Vga& vga,
                        const VgaFont& font, const RasterOptions& options, ColourNumberImage& out,
                        std::size_t* rows_kept) {
  const Glyphs glyphs(vga, font);
  const int cell_width = CellWidthOf(vga);
  const int cell_height = glyphs.Height();
  // Keeps the division by the row's bytes below from being by zero.
  columns = std::max(columns, 1);
  const std::size_t row_cells = static_cast<std::size_t>(columns);
  const std::size_t row_pixels = row_cells * static_cast<std::size_t>(cell_width * cell_height);
  // A partial last row is dropped by the division. At 80 columns of 9x16 a text row is 11520
  // pixels, so at most 5825 rows are kept.
  const std::size_t rows = std::min(cells.size() / (2 * row_cells),
                                    kMaxPicturePixels / std::max<std::size_t>(row_pixels, 1));
  if (rows_kept != nullptr) *rows_kept = rows;
  out.width = columns * cell_width;
  out.height = static_cast<int>(rows) * cell_height;
  for (int colour = 0; colour < 16; ++colour) {
    out.colours[static_cast<std::size_t>(colour)] = AttributeColourRgb(vga, colour);
  }
  const std::size_t row_bytes = ColourNumberImage::RowBytes(out.width);
  // Clearing matters for the bytes PutNibble leaves alone: each row's lead byte and, at an odd
  // width, the last low half.
  out.rows.assign(row_bytes * static_cast<std::size_t>(out.height), 0);
  std::uint8_t* image = out.rows.data();
  out.shown = DrawLookRows(cells, row_cells, 0, rows, glyphs, cell_width, options,
                           [image, row_bytes](std::size_t x, std::size_t y, int colour) {
                             PutNibble(image + row_bytes * y, static_cast<int>(x), colour);
                           });
}

void RasteriseLookRows(const platform::ScreenBuffer& screen, const platform::Vga& vga,
                       const VgaFont& font, const RasterOptions& options, int first_row,
                       int row_count, RgbImage& out) {
  const Glyphs glyphs(vga, font);
  const int cell_width = CellWidthOf(vga);
  const int width = platform::kColumns * cell_width;
  const int height = platform::kRows * glyphs.Height();
  const std::size_t bytes =
      std::size_t{3} * static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // Only a change of size clears the picture, so rows outside the requested range otherwise keep
  // their earlier pixels. This comes before the empty-range return, so `out` has the right size
  // even when nothing is drawn.
  if (out.width != width || out.height != height || out.pixels.size() != bytes) {
    out.width = width;
    out.height = height;
    out.pixels.assign(bytes, 0);
  }
  // Clips to the screen: first_row -2 with 5 rows draws rows 0 to 2.
  const int begin = std::max(first_row, 0);
  const int end = std::min(first_row + std::max(row_count, 0), platform::kRows);
  if (begin >= end) return;
  std::array<Rgb8, 16> colours{};
  for (int colour = 0; colour < 16; ++colour) {
    colours[static_cast<std::size_t>(colour)] = AttributeColourRgb(vga, colour);
  }
  std::uint8_t* pixels = out.pixels.data();
  const auto stride = static_cast<std::size_t>(width);
  DrawLookRows(std::span<const std::uint8_t>(screen.Bytes()), platform::kColumns,
               static_cast<std::size_t>(begin), static_cast<std::size_t>(end), glyphs, cell_width,
               options, [pixels, stride, &colours](std::size_t x, std::size_t y, int colour) {
                 const Rgb8& rgb = colours[static_cast<std::size_t>(colour)];
                 std::copy(rgb.begin(), rgb.end(), pixels + 3 * (y * stride + x));
               });
}

void StretchRows(ColourNumberImage& image, int height) {
  // Only ever enlarges, so every source row survives at least once and `shown` stays true.
  if (height <= image.height || image.height <= 0) return;
  const std::size_t row_bytes = ColourNumberImage::RowBytes(image.width);
  std::vector<std::uint8_t> rows(row_bytes * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    // Rounds down: going from 400 to 480, rows 0 to 5 come from 0, 0, 1, 2, 3, 4, so one row in
    // each six is a repeat.
    const auto from = static_cast<std::size_t>(static_cast<long long>(y) * image.height / height);
    std::copy_n(
        image.rows.begin() + static_cast<std::ptrdiff_t>(from * row_bytes), row_bytes,
        rows.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * row_bytes));
  }
  image.rows = std::move(rows);
  image.height = height;
}

// Multiplies before dividing, in 64 bits, to keep precision: 720x400 gives 540 and 640x400 gives
// 480. A narrow picture can come out lower than it was, 320x400 giving 240, and StretchRows leaves
// such a height unapplied.
int LegacyAspectHeight(int width, int height) {
  return static_cast<int>(static_cast<long long>(height) * width * 3 / (4LL * kScanLines));
}

}  // namespace picture
