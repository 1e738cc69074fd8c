#include "hosts/window/sdl_library.hpp"

#include <dlfcn.h>

#include <optional>
#include <string>
#include <type_traits>

namespace window {
namespace {

SdlApi Load() {
  void* library = dlopen(kSdlLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* error = dlerror();
    throw WindowError(std::string("cannot open a window: SDL 2 is not installed (") +
                      (error != nullptr ? error : kSdlLibrary) + ")");
  }
  SdlApi api;
  const auto bind = [library](auto& pointer, const char* name) {
    void* symbol = dlsym(library, name);
    if (symbol == nullptr) {
      throw WindowError(std::string("cannot open a window: ") + kSdlLibrary + " lacks " + name);
    }
    pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(symbol);
  };
#define ZARNE_SDL_BIND(name) bind(api.name, "SDL_" #name);
  ZARNE_SDL_FUNCTIONS(ZARNE_SDL_BIND)
#undef ZARNE_SDL_BIND
  return api;
}

}  // namespace

const SdlApi& Sdl() {
  // A failed load is tried again at the next call, and throws again.
  static std::optional<SdlApi> api;
  if (!api) api = Load();
  return *api;
}

}  // namespace window
