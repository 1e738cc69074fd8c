#include "hosts/headless/packed_rows.hpp"

#if defined(__SSE2__) && !defined(ZARNE_PORTABLE)
#include <emmintrin.h>
#define ZARNE_PACK_SSE2 1
#endif

namespace headless {
namespace {

// One row of indices packed `kBits` to a byte.
template <int kBits>
void PackRow(const std::uint8_t* indices, std::size_t width, std::uint8_t* out) {
  constexpr std::size_t kPerByte = 8 / kBits;
  const std::size_t whole = width / kPerByte;
  for (std::size_t i = 0; i < whole; ++i) {
    unsigned byte = 0;
    for (std::size_t k = 0; k < kPerByte; ++k) byte = (byte << kBits) | indices[i * kPerByte + k];
    out[i] = static_cast<std::uint8_t>(byte);
  }
  if (const std::size_t rest = width % kPerByte; rest > 0) {
    unsigned byte = 0;
    for (std::size_t k = 0; k < rest; ++k) byte = (byte << kBits) | indices[whole * kPerByte + k];
    out[whole] = static_cast<std::uint8_t>(byte << (kBits * (kPerByte - rest)));
  }
}

#ifdef ZARNE_PACK_SSE2
// Eight pairs of indices as eight 16-bit lanes (first << 4) | second.
__m128i JoinPairs(__m128i two) {
  const __m128i low = _mm_and_si128(two, _mm_set1_epi8(0x0F));
  return _mm_or_si128(_mm_slli_epi16(_mm_and_si128(low, _mm_set1_epi16(0x00FF)), 4),
                      _mm_srli_epi16(low, 8));
}

// 16 pairs at a time, each 16-bit pair joined into one byte. Returns the pairs it packed.
std::size_t PackPairsSse2(const std::uint8_t* indices, std::size_t pairs, std::uint8_t* out) {
  std::size_t i = 0;
  for (; i + 16 <= pairs; i += 16) {
    const auto* at = reinterpret_cast<const __m128i*>(indices + 2 * i);
    const __m128i first = JoinPairs(_mm_loadu_si128(at));
    const __m128i second = JoinPairs(_mm_loadu_si128(at + 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(first, second));
  }
  return i;
}
#endif

}  // namespace

void RowPacker::Pack(const std::uint8_t* indices, std::size_t width, std::uint8_t* out) const {
  switch (bits_) {
    case 1:
      return PackRow<1>(indices, width, out);
    case 2:
      return PackRow<2>(indices, width, out);
    case 4:
      return PackPairs(indices, width, out);
    default:
      return PackRow<8>(indices, width, out);
  }
}

// Four bits, the common case, go two pixels at a time (or 32 at a time with SSE2), where
// packing pixel by pixel was the largest part of writing a picture.
void RowPacker::PackPairs(const std::uint8_t* indices, std::size_t width, std::uint8_t* out) const {
  const std::size_t whole = width / 2;
  std::size_t i = 0;
#ifdef ZARNE_PACK_SSE2
  i = PackPairsSse2(indices, whole, out);
#endif
  for (; i < whole; ++i) {
    out[i] =
        static_cast<std::uint8_t>(((indices[2 * i] & 0x0FU) << 4) | (indices[2 * i + 1] & 0x0FU));
  }
  if (width % 2 != 0) out[whole] = static_cast<std::uint8_t>((indices[width - 1] & 0x0FU) << 4);
}

}  // namespace headless
