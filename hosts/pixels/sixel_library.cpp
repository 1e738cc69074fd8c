#include "hosts/pixels/sixel_library.hpp"

#include <dlfcn.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "hosts/pixels/sixel_encoder.hpp"

namespace pixels {
namespace {

SixelApi Load() {
  void* library = dlopen(kSixelLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* error = dlerror();
    throw std::runtime_error(std::string("pixels: sixel needs libsixel, which is not installed (") +
                             (error != nullptr ? error : kSixelLibrary) + ")");
  }
  SixelApi api;
  const auto bind = [library](auto& pointer, const char* name) {
    void* symbol = dlsym(library, name);
    if (symbol == nullptr) {
      throw std::runtime_error(std::string("pixels: ") + kSixelLibrary + " lacks " + name);
    }
    pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(symbol);
  };
#define ZARNE_SIXEL_BIND(name) bind(api.name, "sixel_" #name);
  ZARNE_SIXEL_FUNCTIONS(ZARNE_SIXEL_BIND)
#undef ZARNE_SIXEL_BIND
  return api;
}

}  // namespace

const SixelApi& Sixel() {
  static std::optional<SixelApi> api;
  if (!api) api = Load();
  return *api;
}

bool SixelLoads() {
  try {
    Sixel();
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

}  // namespace pixels
