#pragma once
// Direct video copy of stored images, and the browser's three background drawings.

#include <cstdint>

#include "display/images/screen_image.hpp"
#include "platform/pc.hpp"

namespace display {

// Copies the image's rows into the screen buffer from `start_cell` (0..1999) on, one
// block move per row; cells past 1999 are dropped; the cursor and the console driver's
// state stay as they are.
void DrawImage(platform::Pc& pc, const ScreenImage& image, std::uint16_t start_cell);

void DrawLogoBackground(platform::Pc& pc);  // LogoScreen over the whole screen
void DrawListFrame(platform::Pc& pc);       // ListFrame at (1, 3), then a red block at (18, 19)
void DrawInfoPanel(platform::Pc& pc);       // InfoPanel at (1, 22), then its corner again

}  // namespace display
