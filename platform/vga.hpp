#pragma once
// The VGA's colour path in text mode and its cursor shape: attribute colour 0..15, through
// the palette registers (default 0-5, 20, 7, 56-63) to one of 256 DAC entries of three
// 6-bit components. The BIOS cursor shape is a start and an end scan line; bit 5 of the
// start line hides the cursor.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace platform {

inline constexpr std::size_t kDacBytes = 768;
using DacTable = std::array<std::uint8_t, kDacBytes>;

// The DAC as the BIOS loads it at the text-mode set.
const DacTable& StandardPalette();

struct CursorShape {
  std::uint8_t start_line = 13;
  std::uint8_t end_line = 14;
  bool Visible() const { return (start_line & 0x20) == 0; }
  friend bool operator==(const CursorShape&, const CursorShape&) = default;
};

// A text font loaded into the character generator (BIOS video service 11h, 10h): `count`
// glyphs (256, or 512 where attribute bit 3 picks the second set) of `height` rows (8 to
// 16), one byte a row, top row first, bit 7 the leftmost pixel.
struct TextFont {
  int height = 16;
  int count = 256;
  std::vector<std::uint8_t> glyphs;  // count * height bytes
};

inline constexpr int kNinePixelCharacters = 9;
inline constexpr int kEightPixelCharacters = 8;

class Vga {
 public:
  Vga();

  // Whole-palette read and write, index 0 first, red, green, blue of each entry. A write
  // keeps the low 6 bits of each byte, as the DAC does.
  void ReadDac(std::span<std::uint8_t, kDacBytes> out) const;
  void WriteDac(std::span<const std::uint8_t, kDacBytes> in);
  const DacTable& Dac() const { return dac_; }

  // The DAC entry that attribute colour 0..15 shows through the palette registers.
  static std::uint8_t DacIndexOfColour(int colour);
  // The colour's components in 0..63.
  std::array<std::uint8_t, 3> ColourRgb(int colour) const;

  // BIOS video services 03h (read cursor shape) and 01h (set cursor shape).
  CursorShape GetCursorShape() const { return cursor_shape_; }
  void SetCursorShape(CursorShape shape) {
    if (shape != cursor_shape_) ++changes_;
    cursor_shape_ = shape;
  }

  // What a viewer sets for a piece of art, as a DOS viewer that reads SAUCE programs the
  // VGA, and what the text mode set puts back (ResetTextLook): whether attribute bit 7
  // blinks (the default) or selects the bright backgrounds (BIOS video service 10h, 03h);
  // characters 9 pixels wide (the default, 720 across) or 8 (640: the sequencer's clocking
  // mode); the font loaded, null for the ROM's 8x16.
  bool BlinkEnabled() const { return blink_enabled_ && bright_holds_ == 0; }
  void SetBlinkEnabled(bool enabled);
  // Bright backgrounds held for a piece open for display (platform/piece_look.hpp): while
  // any hold lasts, BlinkEnabled is false; the setting above is kept beneath the holds and
  // shows again when the last one goes.
  void HoldBrightBackgrounds();
  void ReleaseBrightBackgrounds();
  int CharacterWidth() const { return character_width_; }
  void SetCharacterWidth(int pixels);  // 8 or 9; anything else is taken as 9
  const std::shared_ptr<const TextFont>& LoadedFont() const { return font_; }
  void LoadFont(std::shared_ptr<const TextFont> font);
  // The piece was drawn for the CRT's picture, which stretched the 400 scan lines to a 4:3
  // screen (SAUCE's aspect ratio): no register of the VGA, but what its monitor did; a
  // picture file may be stretched so.
  bool LegacyAspect() const { return legacy_aspect_; }
  void SetLegacyAspect(bool legacy) { legacy_aspect_ = legacy; }
  void ResetTextLook();

  // Moves with every DAC write and cursor shape set that changed what the VGA holds.
  std::uint64_t ChangeCount() const { return changes_; }

 private:
  DacTable dac_{};
  CursorShape cursor_shape_{};
  bool blink_enabled_ = true;
  int bright_holds_ = 0;
  int character_width_ = kNinePixelCharacters;
  std::shared_ptr<const TextFont> font_;
  bool legacy_aspect_ = false;
  std::uint64_t changes_ = 0;
};

}  // namespace platform
