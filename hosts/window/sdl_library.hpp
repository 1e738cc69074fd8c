#pragma once
// SDL as the window host uses it, loaded with dlopen when the first window opens: a run
// that needs no window (the terminal, the headless host, --help) maps none of SDL's
// libraries. SDL's headers give the functions' types; the library is found by its soname,
// as the system's loader would find it.

#include <SDL.h>

#include <stdexcept>

namespace window {

// SDL could not be loaded or started, or the window could not be opened; the message
// carries SDL's own error where it has one.
class WindowError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The SDL functions the window host calls: X(name) for each SDL_name.
// The list is laid out by hand.
// clang-format off
#define ZARNE_SDL_FUNCTIONS(X)                                                          \
  X(Init) X(Quit) X(GetError) X(SetHint) X(GetCurrentVideoDriver)                       \
  X(GetDisplayUsableBounds) X(CreateWindow) X(DestroyWindow) X(SetWindowMinimumSize)    \
  X(GetWindowFlags) X(SetWindowFullscreen) X(CreateRenderer) X(DestroyRenderer)         \
  X(RenderSetLogicalSize) X(RenderSetIntegerScale) X(SetRenderDrawColor) X(RenderClear) \
  X(RenderCopy) X(RenderPresent) X(CreateTexture) X(DestroyTexture) X(UpdateTexture)    \
  X(StartTextInput) X(StopTextInput) X(WaitEvent) X(WaitEventTimeout) X(PumpEvents)     \
  X(PeepEvents) X(GetWindowDisplayIndex) X(GetDisplayBounds)         \
  X(GetWindowPosition) X(SetWindowPosition) X(GetWindowSize) X(SetWindowSize)           \
  X(SetWindowBordered) X(RaiseWindow)
// clang-format on

struct SdlApi {
#define ZARNE_SDL_POINTER(name) decltype(&::SDL_##name) name = nullptr;
  ZARNE_SDL_FUNCTIONS(ZARNE_SDL_POINTER)
#undef ZARNE_SDL_POINTER
};

// The soname of SDL 2 on Linux.
inline constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

// SDL's functions, loaded at the first call and kept to the process's end (SDL can't be
// unloaded safely once its video drivers ran). Throws WindowError when SDL is not
// installed or lacks a function.
const SdlApi& Sdl();

}  // namespace window
