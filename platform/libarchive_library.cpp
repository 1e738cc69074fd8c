#include "platform/libarchive_library.hpp"

#include <dlfcn.h>

#include <optional>
#include <string>
#include <type_traits>

#include "platform/archive_pack.hpp"

namespace platform {
namespace {

LibarchiveApi Load() {
  void* library = dlopen(kLibarchiveLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* error = dlerror();
    throw ArchiveError(std::string("needs libarchive, which is not installed (") +
                       (error != nullptr ? error : kLibarchiveLibrary) + ")");
  }
  LibarchiveApi api;
  const auto bind = [library](auto& pointer, const char* name) {
    void* symbol = dlsym(library, name);
    if (symbol == nullptr) {
      throw ArchiveError(std::string("needs a libarchive with ") + name + " (" +
                         kLibarchiveLibrary + " lacks it)");
    }
    pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(symbol);
  };
#define ZARNE_LIBARCHIVE_BIND(name) bind(api.name, "archive_" #name);
  ZARNE_LIBARCHIVE_FUNCTIONS(ZARNE_LIBARCHIVE_BIND)
#undef ZARNE_LIBARCHIVE_BIND
  return api;
}

}  // namespace

const LibarchiveApi& Libarchive() {
  static std::optional<LibarchiveApi> api;
  if (!api) api = Load();
  return *api;
}

}  // namespace platform
