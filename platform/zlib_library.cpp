#include "platform/zlib_library.hpp"

#include <dlfcn.h>

#include <optional>
#include <type_traits>

namespace platform {
namespace {

std::optional<ZlibApi> Load(std::string& why) {
  void* library = dlopen(kZlibLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* error = dlerror();
    why = std::string("needs zlib, which is not installed (") +
          (error != nullptr ? error : kZlibLibrary) + ")";
    return std::nullopt;
  }
  ZlibApi api;
  bool bound = true;
  const auto bind = [&](auto& pointer, const char* name) {
    void* symbol = bound ? dlsym(library, name) : nullptr;
    if (symbol == nullptr) {
      if (bound)
        why = std::string("needs a zlib with ") + name + " (" + kZlibLibrary + " lacks it)";
      bound = false;
      return;
    }
    pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(symbol);
  };
#define ZARNE_ZLIB_BIND(name) bind(api.name, #name);
  ZARNE_ZLIB_FUNCTIONS(ZARNE_ZLIB_BIND)
#undef ZARNE_ZLIB_BIND
  if (!bound) return std::nullopt;
  return api;
}

}  // namespace

const ZlibApi* LoadedZlib(std::string& why) {
  static std::optional<ZlibApi> api;
  if (!api) api = Load(why);
  return api ? &*api : nullptr;
}

}  // namespace platform
