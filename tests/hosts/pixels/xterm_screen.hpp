#pragma once
// xterm on the X display of the tests (Xvfb), and the display's pixels read back.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Xlib's macros (None, Bool, ...) come after every other header, which they would break.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace pixels_test {

class Xterm {
 public:
  explicit Xterm(const std::vector<std::string>& args) {
    pid_ = fork();
    if (pid_ == 0) {
      std::vector<char*> argv{const_cast<char*>(ZARNE_XTERM)};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(ZARNE_XTERM, argv.data());
      _exit(127);
    }
  }
  Xterm(const Xterm&) = delete;
  Xterm& operator=(const Xterm&) = delete;
  ~Xterm() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
};

struct Screen {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  const std::uint8_t* At(int x, int y) const {
    return &rgb[static_cast<std::size_t>((y * width + x) * 3)];
  }
};

inline std::optional<Screen> Grab() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return std::nullopt;
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, root, &attributes);
  XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  std::optional<Screen> screen;
  if (image) {
    screen = Screen{attributes.width, attributes.height, {}};
    screen->rgb.reserve(static_cast<std::size_t>(attributes.width * attributes.height * 3));
    for (int y = 0; y < attributes.height; ++y) {
      for (int x = 0; x < attributes.width; ++x) {
        const unsigned long pixel = XGetPixel(image, x, y);
        screen->rgb.push_back(static_cast<std::uint8_t>(pixel >> 16));
        screen->rgb.push_back(static_cast<std::uint8_t>(pixel >> 8));
        screen->rgb.push_back(static_cast<std::uint8_t>(pixel));
      }
    }
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return screen;
}

}  // namespace pixels_test
