#include "hosts/window/window_manager.hpp"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include "hosts/window/sdl_library.hpp"

// Xlib's macros (None, Bool, ...) stay in this file.

namespace window {
namespace {

// SDL's window information, from the SDL already loaded: its declaration comes with the X
// headers, which the rest of the host keeps out.
SDL_bool WindowInfo(SDL_Window* window, SDL_SysWMinfo& info) {
  void* library = dlopen(kSdlLibrary, RTLD_LAZY | RTLD_NOLOAD);
  if (library == nullptr) return SDL_FALSE;
  const auto get =
      reinterpret_cast<decltype(&::SDL_GetWindowWMInfo)>(dlsym(library, "SDL_GetWindowWMInfo"));
  const SDL_bool got = get != nullptr ? get(window, &info) : SDL_FALSE;
  dlclose(library);  // the host's own handle keeps it loaded
  return got;
}

// The few Xlib functions the look needs, from the libX11 that SDL's X11 driver loaded:
// the host links no X library of its own.
struct Xlib {
  decltype(&::XInternAtom) InternAtom = nullptr;
  decltype(&::XGetWindowProperty) GetWindowProperty = nullptr;
  decltype(&::XDefaultRootWindow) RootOf = nullptr;
  decltype(&::XFree) Free = nullptr;
};

bool LoadXlib(Xlib& x) {
  void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (library == nullptr) return false;
  x.InternAtom = reinterpret_cast<decltype(x.InternAtom)>(dlsym(library, "XInternAtom"));
  x.GetWindowProperty =
      reinterpret_cast<decltype(x.GetWindowProperty)>(dlsym(library, "XGetWindowProperty"));
  x.RootOf = reinterpret_cast<decltype(x.RootOf)>(dlsym(library, "XDefaultRootWindow"));
  x.Free = reinterpret_cast<decltype(x.Free)>(dlsym(library, "XFree"));
  dlclose(library);  // SDL keeps it loaded
  return x.InternAtom && x.GetWindowProperty && x.RootOf && x.Free;
}

}  // namespace

bool HasFullScreenManager(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (WindowInfo(window, info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return true;
  }
  Xlib x;
  if (!LoadXlib(x)) return true;  // SDL's own path, as before
  Display* display = info.info.x11.display;
  const Atom check = x.InternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == 0) return false;  // no window manager ever named itself on this server
  Atom type = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = x.GetWindowProperty(display, x.RootOf(display), check, 0, 1, False, XA_WINDOW,
                                         &type, &format, &items, &after, &data);
  if (data != nullptr) x.Free(data);
  return status == Success && items == 1;
}

}  // namespace window
