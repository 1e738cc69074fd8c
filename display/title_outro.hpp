#pragma once
// The closing animation: the title line slides over the cleared screen, then the palette
// fades out; it ends on a cleared screen with the start palette in force.

#include <cstdint>

#include "display/palette.hpp"
#include "platform/pc.hpp"

namespace display {

void PlayTitleOutro(platform::Pc& pc, PaletteControl& palette);

// The pause after a frame of the animation, by `OutroPosition` after its step of 2: none
// up to 999, then 1 ms up to 3000, rising to 10 ms from 3600 to 3839, none from 3840 on.
std::uint32_t OutroPauseMs(int outro_position);

}  // namespace display
