#pragma once
// 24-bit pixels as palette indices: every colour gets a register of its own, in the order
// the colours first appear, at most 256 (what a palette holds; a VGA picture has at most
// the DAC's 256 colours). Paletted files and sixel images are made from these.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace picture {

inline constexpr int kMaxPaletteColours = 256;

// The registers found so far, their colours appended to a palette (three bytes, RGB, an
// entry) that the caller keeps: open addressing on the colour, four times the slots a
// palette can fill, so a probe seldom goes past its first slot.
class ColourRegisters {
 public:
  explicit ColourRegisters(std::vector<std::uint8_t>& palette) : palette_(palette) {
    colour_at_.fill(kFree);
  }

  // The register of colour 0xRRGGBB, a new one the first time it is seen; nullopt when
  // the palette is full.
  std::optional<std::uint8_t> IndexOf(std::uint32_t rgb);

 private:
  static constexpr std::size_t kSlots = 1024;
  static constexpr std::uint32_t kFree = 0xFFFFFFFF;  // no 24-bit colour
  std::vector<std::uint8_t>& palette_;
  std::array<std::uint32_t, kSlots> colour_at_;
  std::array<std::uint8_t, kSlots> index_at_{};
};

// `count` pixels of `rgb` (three bytes each) as their registers into `out`, each `repeat`
// times (a picture scaled in width). False when they hold more colours than a palette.
// Runs of one colour are most of a VGA picture: four pixels that repeat the one before
// them are found by one compare and filled at once, and as a glyph's row goes back and
// forth between two colours, the registers are asked only for a colour that is neither
// of the last two.
bool IndexPixels(const std::uint8_t* rgb, std::size_t count, int repeat, ColourRegisters& registers,
                 std::uint8_t* out);

}  // namespace picture
