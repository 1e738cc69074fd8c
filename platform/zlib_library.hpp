#pragma once
// zlib as the ZIP reader uses it, loaded with dlopen at its first call: a run on a
// directory pack maps no zlib. Its header gives the
// functions' types; the library is found by its soname, as the system's loader would
// find it.

#include <zlib.h>

#include <string>

namespace platform {

// The zlib functions the program calls: X(name) for each. inflateInit2 is a macro over
// inflateInit2_, which is what the library exports. The list is laid out by hand.
// clang-format off
#define ZARNE_ZLIB_FUNCTIONS(X)                                                            \
  X(crc32) X(inflateInit2_) X(inflateReset) X(inflate) X(inflateEnd)
// clang-format on

struct ZlibApi {
#define ZARNE_ZLIB_POINTER(name) decltype(&::name) name = nullptr;
  ZARNE_ZLIB_FUNCTIONS(ZARNE_ZLIB_POINTER)
#undef ZARNE_ZLIB_POINTER

  // inflateInit2 as the header's macro calls it, with the version of the header built
  // against (which the library checks).
  int InflateInit2(z_stream* stream, int window_bits) const {
    return inflateInit2_(stream, window_bits, ZLIB_VERSION, static_cast<int>(sizeof(z_stream)));
  }
};

// The soname of zlib on Linux.
inline constexpr const char* kZlibLibrary = "libz.so.1";

// zlib's functions, loaded at the first call and kept to the process's end; null, with
// the reason in `why`, when zlib is not installed or lacks a function (a failed load is
// tried again at the next call).
const ZlibApi* LoadedZlib(std::string& why);

}  // namespace platform
