#pragma once
// The window of the window host, with SDL from start to end: SDL is set up by the
// constructor and shut down by the destructor, so that every way out (a normal end, a
// stop, an exception) gives back what SDL took. The window is titled "zarneview" and
// shows the 720x400 screen (or the picture of a piece's own look) scaled by a whole factor with
// nearest-neighbour pixels; in full screen (the desktop's mode) the picture is letterboxed on
// black. Where no window manager puts a window in full screen (a bare X server), full screen is a
// borderless window the size of the screen, and leaving it gives the window its place and size
// back.

#include <memory>
#include <span>

#include "hosts/window/sdl_library.hpp"

#include "picture/kept_frame.hpp"
#include "picture/text_rasteriser.hpp"

namespace window {

struct WindowOptions {
  bool fullscreen = false;
  int scale = 0;  // 0: the largest whole factor that fits the display's usable area
};

// The largest whole factor by which 720x400 fits `width` x `height`; at least 1.
int FittingScale(int width, int height);

class SdlWindow {
 public:
  explicit SdlWindow(const WindowOptions& options);  // throws WindowError
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;
  ~SdlWindow();

  // Shows `image` (720x400, or the size of a piece's look), of which only `bands` changed
  // since the last picture: those go to the window's texture, which keeps the picture for
  // redraws. No bands: nothing is drawn. A picture of a new size resizes the texture and
  // a window that is not full screen (to the picture at the window's scale).
  void Show(const picture::RgbImage& image, std::span<const picture::RowBand> bands);
  // Presents the kept picture again (after an expose or a change of size).
  void Redraw();
  void ToggleFullscreen();
  int Scale() const { return scale_; }

  // Waits up to `timeout_ms` (-1: without end) for an event; true when one waits.
  static bool WaitForEvent(int timeout_ms);
  // Gathers what the window system has sent; NextEvent then takes the events one by one.
  static void PumpEvents() { Sdl().PumpEvents(); }
  static bool NextEvent(SDL_Event& event) {
    return Sdl().PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
  }

 private:
  struct Library {
    Library();
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
  };
  struct WindowDeleter {
    void operator()(SDL_Window* w) const { Sdl().DestroyWindow(w); }
  };
  struct RendererDeleter {
    void operator()(SDL_Renderer* r) const { Sdl().DestroyRenderer(r); }
  };
  struct TextureDeleter {
    void operator()(SDL_Texture* t) const { Sdl().DestroyTexture(t); }
  };

  Library library_;  // first in, last out
  int scale_ = 1;
  std::unique_ptr<SDL_Window, WindowDeleter> window_;
  std::unique_ptr<SDL_Renderer, RendererDeleter> renderer_;
  std::unique_ptr<SDL_Texture, TextureDeleter> texture_;
  // Full screen as a window the size of the screen: where the window was before.
  bool screen_sized_ = false;
  SDL_Rect windowed_{};
  int texture_width_ = 0;
  int texture_height_ = 0;

  void MakeTexture(int width, int height);
  void Resize(const picture::RgbImage& image);

  void EnterScreenSized();
  void LeaveScreenSized();
};

}  // namespace window
