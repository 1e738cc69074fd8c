#pragma once
// The six stored screen images, in their stored order, as constant data generated from
// the readable sources in this folder.

#include "display/images/screen_image.hpp"

namespace display::images {

ScreenImage MaskBar();     // 80 x 1, put at cell 1922 = (3, 25)
ScreenImage LogoScreen();  // 80 x 25, put at cell 0
ScreenImage ListFrame();   // 17 x 17, put at cell 160 = (1, 3)
ScreenImage InfoPanel();   // 80 x 4, put at cell 1680 = (1, 22)
ScreenImage TitleLine();   // 57 x 1, moved over cells 0 to 1920 by the closing animation
ScreenImage GroupBox();    // 32 x 7, put at cell 1073 = (34, 14)

}  // namespace display::images
