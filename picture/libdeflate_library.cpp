#include "picture/libdeflate_library.hpp"

#include <dlfcn.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace picture {
namespace {

LibdeflateApi Load() {
  void* library = dlopen(kLibdeflateLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* error = dlerror();
    throw std::runtime_error(std::string("needs libdeflate, which is not installed (") +
                             (error != nullptr ? error : kLibdeflateLibrary) + ")");
  }
  LibdeflateApi api;
  const auto bind = [library](auto& pointer, const char* name) {
    void* symbol = dlsym(library, name);
    if (symbol == nullptr) {
      throw std::runtime_error(std::string("needs a libdeflate with ") + name + " (" +
                               kLibdeflateLibrary + " lacks it)");
    }
    pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(symbol);
  };
#define ZARNE_LIBDEFLATE_BIND(name) bind(api.name, "libdeflate_" #name);
  ZARNE_LIBDEFLATE_FUNCTIONS(ZARNE_LIBDEFLATE_BIND)
#undef ZARNE_LIBDEFLATE_BIND
  return api;
}

}  // namespace

const LibdeflateApi& Libdeflate() {
  static std::optional<LibdeflateApi> api;
  if (!api) api = Load();
  return *api;
}

}  // namespace picture
