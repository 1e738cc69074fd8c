#pragma once
// Palette and cursor control on the VGA: the start palette kept and put back, the white
// flash, the fade to black, and the text cursor hidden and shown with its shape kept.

#include <cstdint>

#include "platform/pc.hpp"
#include "platform/vga.hpp"

namespace display {

class PaletteControl {
 public:
  void SavePalette(platform::Pc& pc);
  void RestorePalette(platform::Pc& pc);
  void WhitePalette(platform::Pc& pc);
  // n + 1 steps; each lowers every non-zero component by one, then waits `step_delay_ms`.
  void FadePalette(platform::Pc& pc, std::uint8_t step_delay_ms, std::uint8_t step_count);

 private:
  void FadeAtOnce(platform::Pc& pc, std::uint8_t step_delay_ms, std::uint8_t step_count);

  platform::DacTable SavedPalette{};
  platform::DacTable FadeBuffer{};
};

void HideCursor(platform::Pc& pc);
void ShowCursor(platform::Pc& pc);

}  // namespace display
