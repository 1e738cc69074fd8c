#include "display/title_outro.hpp"

#include <array>

#include "display/animation_pace.hpp"
#include "display/draw_image.hpp"
#include "display/images/images.hpp"

namespace display {
namespace {

// The last OutroPosition that draws a frame: start cell 1920, the title at (1, 25).
constexpr int kLastOutroPosition = 3841;
constexpr std::uint32_t kHoldMs = 300;   // the finished title stays before the fade
constexpr std::uint8_t kFadeSteps = 63;  // 64 steps: every component reaches 0

struct PauseBand {
  int from = 0;
  int to = 0;
  std::uint32_t pause_ms = 0;
};

// Tried in order; the first band that holds applies. The title slows down over rows 7 to 25.
constexpr std::array<PauseBand, 6> kPauseBands = {{
    {1000, 3000, 1},
    {3001, 3150, 2},
    {3151, 3300, 4},
    {3301, 3450, 6},
    {3451, 3600, 8},
    {3600, 3839, 10},
}};

}  // namespace

std::uint32_t OutroPauseMs(int outro_position) {
  for (const PauseBand& band : kPauseBands) {
    if (outro_position >= band.from && outro_position <= band.to) return band.pause_ms;
  }
  return 0;
}

void PlayTitleOutro(platform::Pc& pc, PaletteControl& palette) {
  pc.ClrScr();
  const ScreenImage title = images::TitleLine();
  // OutroPosition is odd; frame k stands at start cell k. No frame is erased: the cell the
  // title leaves keeps the title's first cell, a blank.
  const bool every_frame = CurrentAnimationPace() == AnimationPace::kFull;
  std::uint32_t pauses_ms = 0;  // the pauses not taken yet (all, at the end-state pace)
  int outro_position = 1;
  do {
    if (every_frame || outro_position == kLastOutroPosition) {
      DrawImage(pc, title, static_cast<std::uint16_t>((outro_position - 1) / 2));
    }
    outro_position += 2;
    pauses_ms += OutroPauseMs(outro_position);
    if (every_frame) {
      pc.Delay(pauses_ms);
      pauses_ms = 0;
    }
  } while (outro_position <= kLastOutroPosition);
  pc.Delay(pauses_ms + kHoldMs);
  palette.FadePalette(pc, 0, kFadeSteps);
  pc.ClrScr();
  palette.RestorePalette(pc);
}

}  // namespace display
