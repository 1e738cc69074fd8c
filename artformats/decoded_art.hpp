#pragma once
// What a scene format's decoder gives: the piece as cells of its own width, in the PC's
// text cell layout, with the font and the palette the file carries, and what was wrong
// with the file or what was done to it, in words a user can read.
//
// A decoder never fails: it returns the cells decoded as far as the file is sound (maybe
// none) and a note for each problem. It keeps within the budgets below, whatever the
// file's header claims.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace artformats {

// The most cells a decoder makes (8 MiB of cells), and the widest piece it keeps: a wider
// piece keeps its left kMaxWidth columns. Rows beyond the budget are dropped.
inline constexpr std::size_t kMaxCells = std::size_t{4} * 1024 * 1024;
inline constexpr int kMaxWidth = 4096;
// Font heights a file may carry (the VGA's character cell is 1 to 32 scan lines high);
// the text screen is drawn with heights of 8 to 16.
inline constexpr int kMinFontHeight = 1;
inline constexpr int kMaxFontHeight = 32;
inline constexpr int kMinShownFontHeight = 8;
inline constexpr int kMaxShownFontHeight = 16;

// One character cell as the colour text buffer holds it: the attribute's low nibble is
// the foreground, bits 4-6 the background, bit 7 blink (or a bright background when the
// piece is in iCE colours). Plain bytes with no default value, so that rows of cells are
// copied and filled as memory: a cell is always made with both bytes, as kBlankCell is.
struct Cell {
  std::uint8_t character;
  std::uint8_t attribute;
  friend bool operator==(const Cell&, const Cell&) = default;
};
static_assert(sizeof(Cell) == 2);

// A blank cell: a space in light grey on black, as the screen is at power-on.
inline constexpr Cell kBlankCell{' ', 0x07};

// A text font: `count` glyphs (256, or 512 where the file has two character sets) of
// `height` bytes each, top row first, bit 7 the leftmost of 8 pixels.
struct Font {
  int height = 16;
  int count = 256;
  std::vector<std::uint8_t> glyphs;  // count * height bytes
};

// One colour as the VGA DAC holds it: 6 bits (0..63) each.
struct Rgb6 {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb6&, const Rgb6&) = default;
};

// The 16 text colours, in attribute order (colour 1 is blue).
using Palette = std::array<Rgb6, 16>;

// The formats the decoders know; kAnsi is every other art file, drawn by the console.
enum class ArtFormat : std::uint8_t {
  kAnsi,
  kBinaryText,
  kXBin,
  kPcBoard,
  kAvatar,
  kArtworx,
  kIceDraw,
  kTundra,
};

struct DecodedArt {
  ArtFormat format = ArtFormat::kAnsi;
  int width = 0;                   // columns, 0..kMaxWidth
  int height = 0;                  // rows; width * height <= kMaxCells
  std::vector<Cell> cells;         // width * height, row by row from the top left
  std::optional<Font> font;        // the file's own font, when it carries one
  std::optional<Palette> palette;  // the file's own colours, when it carries them
  bool ice_colours = false;        // attribute bit 7 is a bright background, not blink
  std::vector<std::string> notes;  // what was wrong with the file, or done to it

  Cell At(int x, int y) const {
    return cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                 static_cast<std::size_t>(x)];
  }
};

}  // namespace artformats
