#pragma once
// Adler-32, the checksum that ends a zlib stream, taken 16 bytes at a time where the
// processor has SSE2 (zlib's own takes a byte at a time). Same values as zlib's adler32.

#include <cstdint>
#include <span>

namespace picture {

// The checksum of `bytes` following on from `adler` (1 for the first bytes of a stream).
std::uint32_t Adler32(std::uint32_t adler, std::span<const std::uint8_t> bytes);

}  // namespace picture
