#pragma once
// An 8x16 VGA-style text font: 256 glyphs in code page 437 order, 16 rows each, one byte a
// row with bit 7 the leftmost pixel. Loaded at run time from a PSF1 console font (plain or
// gzip-compressed); each code page 437 byte takes the glyph that the font's Unicode table
// gives for that byte's character, never the glyph at the same position.

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace picture {

// A font that can't be used: missing, unreadable, not PSF1 8x16, or lacking a glyph that
// code page 437 needs. The message names the file and what is wrong.
class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class VgaFont {
 public:
  static constexpr int kGlyphWidth = 8;
  static constexpr int kGlyphHeight = 16;
  using Glyph = std::array<std::uint8_t, kGlyphHeight>;

  // The font that Debian's console-data package installs.
  static constexpr const char* kDefaultPath = "/usr/share/consolefonts/default8x16.psf.gz";

  // Throws FontError.
  static VgaFont Load(const std::string& path);
  // A font from glyphs already in code page 437 order (tests, hand-made cells).
  explicit VgaFont(const std::array<Glyph, 256>& glyphs) : glyphs_(glyphs) {}

  const Glyph& GlyphOf(std::uint8_t code) const { return glyphs_[code]; }

 private:
  std::array<Glyph, 256> glyphs_{};
};

}  // namespace picture
