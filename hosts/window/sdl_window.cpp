#include "hosts/window/sdl_window.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>

#include "hosts/window/window_manager.hpp"

namespace window {
namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw WindowError(what + ": " + Sdl().GetError());
}

int ChooseScale(int requested) {
  if (requested > 0) return requested;
  SDL_Rect usable{};
  if (Sdl().GetDisplayUsableBounds(0, &usable) != 0) return 1;
  return FittingScale(usable.w, usable.h);
}

// SDL's video drivers that show nothing on a screen.
bool ShowsNothing(const char* driver) {
  const std::string_view name = driver == nullptr ? "" : driver;
  return name == "offscreen" || name == "dummy" || name == "evdev";
}

}  // namespace

int FittingScale(int width, int height) {
  return std::max(
      1, std::min(width / picture::kScreenPixelWidth, height / picture::kScreenPixelHeight));
}

SdlWindow::Library::Library() {
  // A viewer keeps the screen saver as the desktop has it.
  Sdl().SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  std::string error;
  if (Sdl().Init(SDL_INIT_VIDEO) != 0) {
    error = Sdl().GetError();
  } else if (std::getenv("SDL_VIDEODRIVER") == nullptr &&
             ShowsNothing(Sdl().GetCurrentVideoDriver())) {
    // Without a display SDL falls back to a driver that draws into memory: the program
    // would run unseen.
    error = std::string("no X11, Wayland or KMSDRM display (SDL found only its '") +
            Sdl().GetCurrentVideoDriver() + "' driver)";
  } else {
    return;
  }
  Sdl().Quit();
  throw WindowError("cannot open a window (no display?): " + error);
}

SdlWindow::Library::~Library() { Sdl().Quit(); }

SdlWindow::SdlWindow(const WindowOptions& options) : scale_(ChooseScale(options.scale)) {
  const Uint32 flags = SDL_WINDOW_RESIZABLE;
  window_.reset(Sdl().CreateWindow("zarneview", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   picture::kScreenPixelWidth * scale_,
                                   picture::kScreenPixelHeight * scale_, flags));
  if (!window_) Fail("cannot create the window");
  // A smaller window would round the whole-factor scale down to nothing.
  Sdl().SetWindowMinimumSize(window_.get(), picture::kScreenPixelWidth,
                             picture::kScreenPixelHeight);
  renderer_.reset(Sdl().CreateRenderer(window_.get(), -1, 0));
  if (!renderer_) Fail("cannot draw in the window");
  Sdl().SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (Sdl().RenderSetIntegerScale(renderer_.get(), SDL_TRUE) != 0) Fail("cannot scale the picture");
  MakeTexture(picture::kScreenPixelWidth, picture::kScreenPixelHeight);
  Sdl().SetRenderDrawColor(renderer_.get(), 0, 0, 0, SDL_ALPHA_OPAQUE);
  Sdl().RenderClear(renderer_.get());
  Sdl().RenderPresent(renderer_.get());
  Sdl().StartTextInput();
  if (options.fullscreen) ToggleFullscreen();
}

SdlWindow::~SdlWindow() { Sdl().StopTextInput(); }

void SdlWindow::Show(const picture::RgbImage& image, std::span<const picture::RowBand> bands) {
  if (bands.empty()) return;
  if (image.width != texture_width_ || image.height != texture_height_) Resize(image);
  const int pitch = image.width * 3;
  const int cell_height = image.height / platform::kRows;
  for (const picture::RowBand& band : bands) {
    const int top = band.first_row * cell_height;
    const SDL_Rect rect{0, top, image.width, band.row_count * cell_height};
    Sdl().UpdateTexture(texture_.get(), &rect,
                        image.pixels.data() + static_cast<std::ptrdiff_t>(top) * pitch, pitch);
  }
  Redraw();
}

void SdlWindow::MakeTexture(int width, int height) {
  texture_.reset(Sdl().CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB24,
                                     SDL_TEXTUREACCESS_STREAMING, width, height));
  if (!texture_) Fail("cannot make the picture's texture");
  if (Sdl().RenderSetLogicalSize(renderer_.get(), width, height) != 0) {
    Fail("cannot scale the picture");
  }
  texture_width_ = width;
  texture_height_ = height;
}

// A piece's own look makes a picture of another size: the texture and the scaling follow,
// and a window that isn't full screen takes the picture's size at its scale.
void SdlWindow::Resize(const picture::RgbImage& image) {
  MakeTexture(image.width, image.height);
  Sdl().SetWindowMinimumSize(window_.get(), image.width, image.height);
  const bool full = (Sdl().GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (!full && !screen_sized_) {
    Sdl().SetWindowSize(window_.get(), image.width * scale_, image.height * scale_);
  }
}

void SdlWindow::Redraw() {
  Sdl().RenderClear(renderer_.get());
  Sdl().RenderCopy(renderer_.get(), texture_.get(), nullptr, nullptr);
  Sdl().RenderPresent(renderer_.get());
}

void SdlWindow::ToggleFullscreen() {
  const bool full = (Sdl().GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (screen_sized_) {
    LeaveScreenSized();
  } else if (full) {
    Sdl().SetWindowFullscreen(window_.get(), 0);
  } else if (HasFullScreenManager(window_.get())) {
    Sdl().SetWindowFullscreen(window_.get(), SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    EnterScreenSized();
  }
  Redraw();
}

void SdlWindow::EnterScreenSized() {
  SDL_Rect screen{};
  const int display = Sdl().GetWindowDisplayIndex(window_.get());
  if (Sdl().GetDisplayBounds(display < 0 ? 0 : display, &screen) != 0) return;
  Sdl().GetWindowPosition(window_.get(), &windowed_.x, &windowed_.y);
  Sdl().GetWindowSize(window_.get(), &windowed_.w, &windowed_.h);
  Sdl().SetWindowBordered(window_.get(), SDL_FALSE);
  Sdl().SetWindowPosition(window_.get(), screen.x, screen.y);
  Sdl().SetWindowSize(window_.get(), screen.w, screen.h);
  Sdl().RaiseWindow(window_.get());
  screen_sized_ = true;
}

void SdlWindow::LeaveScreenSized() {
  Sdl().SetWindowSize(window_.get(), windowed_.w, windowed_.h);
  Sdl().SetWindowPosition(window_.get(), windowed_.x, windowed_.y);
  Sdl().SetWindowBordered(window_.get(), SDL_TRUE);
  screen_sized_ = false;
}

bool SdlWindow::WaitForEvent(int timeout_ms) {
  if (timeout_ms < 0) return Sdl().WaitEvent(nullptr) == 1;
  return Sdl().WaitEventTimeout(nullptr, timeout_ms) == 1;
}

}  // namespace window
