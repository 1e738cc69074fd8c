#pragma once
// The closing animation: the title line slides over the cleared screen, then the palette
// fades out; it ends on a cleared screen with the start palette in force.

#include "display/palette.hpp"
#include "platform/pc.hpp"

namespace display {

void PlayTitleOutro(platform::Pc& pc, PaletteControl& palette);

}  // namespace display
