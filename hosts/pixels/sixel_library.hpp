#pragma once
// libsixel as the sixel encoder uses it, loaded with dlopen at the first sixel image: a
// run that shows no sixel picture (cells, kitty, the window, the headless host) maps
// none of its libraries. Its header gives the functions' types; the library is found by
// its soname, as the system's loader would find it.

#include <sixel.h>

namespace pixels {

// The libsixel functions the encoder calls: X(name) for each sixel_name.
// The list is laid out by hand.
// clang-format off
#define ZARNE_SIXEL_FUNCTIONS(X)                                                         \
  X(dither_new) X(dither_unref) X(dither_set_palette) X(dither_set_pixelformat)          \
  X(dither_set_diffusion_type) X(encode) X(output_new) X(output_unref)                   \
  X(output_set_skip_dcs_envelope) X(output_set_palette_type) X(output_set_encode_policy)
// clang-format on

struct SixelApi {
#define ZARNE_SIXEL_POINTER(name) decltype(&::sixel_##name) name = nullptr;
  ZARNE_SIXEL_FUNCTIONS(ZARNE_SIXEL_POINTER)
#undef ZARNE_SIXEL_POINTER
};

// The soname of libsixel on Linux.
inline constexpr const char* kSixelLibrary = "libsixel.so.1";

// libsixel's functions, loaded at the first call and kept to the process's end. Throws
// std::runtime_error when libsixel is not installed or lacks a function; a failed load
// is tried again at the next call.
const SixelApi& Sixel();

}  // namespace pixels
