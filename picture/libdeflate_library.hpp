#pragma once
// libdeflate as the picture's compressor, checksums and font loader use it, loaded with
// dlopen at their first call: a run that draws no pixels maps no libdeflate.
// Its header gives the functions' types; the library is found by its soname, as the
// system's loader would find it.

#include <libdeflate.h>

namespace picture {

// The libdeflate functions the picture calls: X(name) for each libdeflate_name.
// The list is laid out by hand.
// clang-format off
#define ZARNE_LIBDEFLATE_FUNCTIONS(X)                                                      \
  X(alloc_compressor) X(free_compressor) X(zlib_compress_bound) X(zlib_compress)           \
  X(crc32) X(adler32) X(alloc_decompressor) X(free_decompressor) X(gzip_decompress_ex)
// clang-format on

struct LibdeflateApi {
#define ZARNE_LIBDEFLATE_POINTER(name) decltype(&::libdeflate_##name) name = nullptr;
  ZARNE_LIBDEFLATE_FUNCTIONS(ZARNE_LIBDEFLATE_POINTER)
#undef ZARNE_LIBDEFLATE_POINTER
};

// The soname of libdeflate on Linux.
inline constexpr const char* kLibdeflateLibrary = "libdeflate.so.0";

// libdeflate's functions, loaded at the first call and kept to the process's end. Throws
// std::runtime_error when libdeflate is not installed or lacks a function; a failed load
// is tried again at the next call.
const LibdeflateApi& Libdeflate();

}  // namespace picture
