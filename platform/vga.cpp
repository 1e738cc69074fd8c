#include "platform/vga.hpp"

#include <algorithm>
#include <utility>

namespace platform {
namespace {

constexpr std::array<std::uint8_t, 16> kPaletteRegisters = {0,  1,  2,  3,  4,  5,  20, 7,
                                                            56, 57, 58, 59, 60, 61, 62, 63};

// The 64 colours of the EGA-compatible set: bits 0-2 are the strong blue, green and red,
// bits 3-5 the weak ones, 42 and 21 of the 0..63 range.
DacTable MakeStandardPalette() {
  DacTable table{};
  for (std::size_t entry = 0; entry < 256; ++entry) {
    const std::size_t i = entry % 64;
    const auto level = [i](int strong_bit, int weak_bit) {
      return static_cast<std::uint8_t>(((i >> strong_bit) & 1) * 42 + ((i >> weak_bit) & 1) * 21);
    };
    table[3 * entry + 0] = level(2, 5);
    table[3 * entry + 1] = level(1, 4);
    table[3 * entry + 2] = level(0, 3);
  }
  return table;
}

}  // namespace

const DacTable& StandardPalette() {
  static const DacTable table = MakeStandardPalette();
  return table;
}

Vga::Vga() : dac_(StandardPalette()) {}

void Vga::ReadDac(std::span<std::uint8_t, kDacBytes> out) const {
  std::copy(dac_.begin(), dac_.end(), out.begin());
}

void Vga::WriteDac(std::span<const std::uint8_t, kDacBytes> in) {
  DacTable written;
  std::transform(in.begin(), in.end(), written.begin(),
                 [](std::uint8_t b) { return static_cast<std::uint8_t>(b & 0x3F); });
  if (written != dac_) ++changes_;
  dac_ = written;
}

std::uint8_t Vga::DacIndexOfColour(int colour) {
  return kPaletteRegisters[static_cast<std::size_t>(colour & 0x0F)];
}

std::array<std::uint8_t, 3> Vga::ColourRgb(int colour) const {
  const std::size_t entry = DacIndexOfColour(colour);
  return {dac_[3 * entry], dac_[3 * entry + 1], dac_[3 * entry + 2]};
}

void Vga::SetBlinkEnabled(bool enabled) {
  if (enabled != blink_enabled_) ++changes_;
  blink_enabled_ = enabled;
}

void Vga::HoldBrightBackgrounds() {
  if (bright_holds_++ == 0 && blink_enabled_) ++changes_;
}

void Vga::ReleaseBrightBackgrounds() {
  if (bright_holds_ == 0) return;
  if (--bright_holds_ == 0 && blink_enabled_) ++changes_;
}

void Vga::SetCharacterWidth(int pixels) {
  const int width = pixels == kEightPixelCharacters ? kEightPixelCharacters : kNinePixelCharacters;
  if (width != character_width_) ++changes_;
  character_width_ = width;
}

void Vga::LoadFont(std::shared_ptr<const TextFont> font) {
  if (font != font_) ++changes_;
  font_ = std::move(font);
}

void Vga::ResetTextLook() {
  SetBlinkEnabled(true);
  SetCharacterWidth(kNinePixelCharacters);
  LoadFont(nullptr);
  legacy_aspect_ = false;
}

}  // namespace platform
