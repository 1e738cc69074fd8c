#include "display/palette.hpp"

#include "display/animation_pace.hpp"

namespace display {
namespace {

constexpr std::uint8_t kCursorHiddenBit = 0x20;  // bit 5 of the cursor's start line

}  // namespace

// Every block of DAC access starts just after a vertical retrace has ended.

void PaletteControl::SavePalette(platform::Pc& pc) {
  pc.WaitRetrace();
  pc.Video().ReadDac(SavedPalette);
}

void PaletteControl::RestorePalette(platform::Pc& pc) {
  pc.WaitRetrace();
  pc.Video().WriteDac(SavedPalette);
}

void PaletteControl::WhitePalette(platform::Pc& pc) {
  // 255 in every component; the DAC keeps the low 6 bits, so every entry shows full white.
  platform::DacTable white{};
  white.fill(0xFF);
  pc.WaitRetrace();
  pc.Video().WriteDac(white);
}

void PaletteControl::FadePalette(platform::Pc& pc, std::uint8_t step_delay_ms,
                                 std::uint8_t step_count) {
  if (CurrentAnimationPace() == AnimationPace::kEndStatesOnly) {
    FadeAtOnce(pc, step_delay_ms, step_count);
    return;
  }
  for (int step = 0; step <= step_count; ++step) {
    // The palette in force now, not a kept copy: a fade works on whatever is loaded.
    pc.WaitRetrace();
    pc.Video().ReadDac(FadeBuffer);
    for (std::uint8_t& component : FadeBuffer) {
      // A 0 stays 0 and never wraps; written without a branch, so the loop is vectorised.
      component = static_cast<std::uint8_t>(component - (component != 0 ? 1 : 0));
    }
    pc.WaitRetrace();
    pc.Video().WriteDac(FadeBuffer);
    pc.Delay(step_delay_ms);
  }
}

// The palette the fade ends in, each component lowered by the number of steps (or to 0),
// after the fade's whole pause.
void PaletteControl::FadeAtOnce(platform::Pc& pc, std::uint8_t step_delay_ms,
                                std::uint8_t step_count) {
  const int steps = step_count + 1;
  pc.WaitRetrace();
  pc.Video().ReadDac(FadeBuffer);
  for (std::uint8_t& component : FadeBuffer) {
    component = static_cast<std::uint8_t>(component > steps ? component - steps : 0);
  }
  pc.WaitRetrace();
  pc.Video().WriteDac(FadeBuffer);
  pc.Delay(static_cast<std::uint32_t>(step_delay_ms) * static_cast<std::uint32_t>(steps));
}

void HideCursor(platform::Pc& pc) {
  platform::CursorShape shape = pc.Video().GetCursorShape();
  shape.start_line = static_cast<std::uint8_t>(shape.start_line | kCursorHiddenBit);
  pc.Video().SetCursorShape(shape);
}

void ShowCursor(platform::Pc& pc) {
  platform::CursorShape shape = pc.Video().GetCursorShape();
  shape.start_line = static_cast<std::uint8_t>(shape.start_line & ~kCursorHiddenBit);
  pc.Video().SetCursorShape(shape);
}

}  // namespace display
