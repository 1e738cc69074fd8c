#pragma once
// Whether the window's desktop has a window manager that puts a window in full screen when
// asked (_NET_WM_STATE_FULLSCREEN, as every EWMH window manager does). A bare X server has
// none: there a full-screen request goes unanswered while SDL draws for the screen's size,
// so the host makes the window the screen's size itself.

#include <SDL.h>

namespace window {

// True outside X11 (Wayland and KMSDRM place full-screen windows themselves) and where
// the X server's root window names a window manager (_NET_SUPPORTING_WM_CHECK).
bool HasFullScreenManager(SDL_Window* window);

}  // namespace window
