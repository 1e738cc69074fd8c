#include "picture/adler32.hpp"

#include <algorithm>

#if defined(__SSE2__) && !defined(ZARNE_PORTABLE)
#include <emmintrin.h>
#endif

namespace picture {
namespace {

constexpr std::uint32_t kBase = 65521;
// The most bytes whose sums cannot overflow 32 bits between two reductions (zlib's NMAX).
constexpr std::size_t kMostBetweenReductions = 5552;

#if defined(__SSE2__) && !defined(ZARNE_PORTABLE)
std::uint32_t SumOfLanes(__m128i lanes) {
  lanes = _mm_add_epi32(lanes, _mm_shuffle_epi32(lanes, 0x4E));
  lanes = _mm_add_epi32(lanes, _mm_shuffle_epi32(lanes, 0xB1));
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(lanes));
}
#endif

}  // namespace

std::uint32_t Adler32(std::uint32_t adler, std::span<const std::uint8_t> bytes) {
  std::uint32_t a = adler & 0xFFFF;
  std::uint32_t b = adler >> 16;
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
#if defined(__SSE2__) && !defined(ZARNE_PORTABLE)
  // For each 16 bytes: b gains 16 a and the bytes weighted 16 down to 1, a gains their sum.
  // Within a stretch, a's gains are summed in lanes (psadbw), the weighted bytes by pmaddwd,
  // and the sum of a's gains before each 16 bytes gives b's share of them.
  const __m128i zero = _mm_setzero_si128();
  const __m128i weights_low = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i weights_high = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  while (left >= 16) {
    const std::size_t blocks = std::min(left, kMostBetweenReductions) / 16;
    __m128i sums = zero;
    __m128i sums_before = zero;
    __m128i weighted = zero;
    for (std::size_t k = 0; k < blocks; ++k) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      sums_before = _mm_add_epi32(sums_before, sums);
      sums = _mm_add_epi32(sums, _mm_sad_epu8(block, zero));
      weighted = _mm_add_epi32(weighted,
                               _mm_madd_epi16(_mm_unpacklo_epi8(block, zero), weights_low));
      weighted = _mm_add_epi32(weighted,
                               _mm_madd_epi16(_mm_unpackhi_epi8(block, zero), weights_high));
    }
    const std::uint64_t gained = std::uint64_t{a} * 16 * blocks +
                                 std::uint64_t{16} * SumOfLanes(sums_before) +
                                 SumOfLanes(weighted);
    b = static_cast<std::uint32_t>((b + gained) % kBase);
    a = (a + SumOfLanes(sums)) % kBase;
    p += 16 * blocks;
    left -= 16 * blocks;
  }
#endif
  while (left > 0) {
    const std::size_t stretch = std::min(left, kMostBetweenReductions);
    for (std::size_t i = 0; i < stretch; ++i) {
      a += p[i];
      b += a;
    }
    a %= kBase;
    b %= kBase;
    p += stretch;
    left -= stretch;
  }
  return (b << 16) | a;
}

}  // namespace picture
