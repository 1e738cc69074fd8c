#include "hosts/headless/packed_rows.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZARNE_PACK_SSSE3 1
#endif

namespace headless {
namespace {

// One row of indices packed `kBits` to a byte, each through `index_of` where given.
template <int kBits>
void PackRow(const std::uint8_t* indices, std::size_t width, const std::uint8_t* index_of,
             std::uint8_t* out) {
  constexpr std::size_t kPerByte = 8 / kBits;
  const auto index = [&](std::size_t i) -> unsigned {
    return index_of != nullptr ? index_of[indices[i]] : indices[i];
  };
  const std::size_t whole = width / kPerByte;
  for (std::size_t i = 0; i < whole; ++i) {
    unsigned byte = 0;
    for (std::size_t k = 0; k < kPerByte; ++k) byte = (byte << kBits) | index(i * kPerByte + k);
    out[i] = static_cast<std::uint8_t>(byte);
  }
  if (const std::size_t rest = width % kPerByte; rest > 0) {
    unsigned byte = 0;
    for (std::size_t k = 0; k < rest; ++k) byte = (byte << kBits) | index(whole * kPerByte + k);
    out[whole] = static_cast<std::uint8_t>(byte << (kBits * (kPerByte - rest)));
  }
}

#ifdef ZARNE_PACK_SSSE3
// Eight pairs of indices, each mapped, as eight 16-bit lanes (first << 4) | second.
__attribute__((target("ssse3"))) __m128i JoinPairs(__m128i map, __m128i two) {
  const __m128i mapped = _mm_shuffle_epi8(map, _mm_and_si128(two, _mm_set1_epi8(0x0F)));
  return _mm_or_si128(_mm_slli_epi16(_mm_and_si128(mapped, _mm_set1_epi16(0x00FF)), 4),
                      _mm_srli_epi16(mapped, 8));
}

// 16 pairs at a time: both pixels' indices mapped by one byte shuffle of the 16-entry map,
// then each 16-bit pair joined into one byte. Returns the pairs it packed.
__attribute__((target("ssse3"))) std::size_t PackPairsSsse3(const std::uint8_t* indices,
                                                            std::size_t pairs,
                                                            const std::uint8_t* map16,
                                                            std::uint8_t* out) {
  const __m128i map = _mm_loadu_si128(reinterpret_cast<const __m128i*>(map16));
  std::size_t i = 0;
  for (; i + 16 <= pairs; i += 16) {
    const auto* at = reinterpret_cast<const __m128i*>(indices + 2 * i);
    const __m128i first = JoinPairs(map, _mm_loadu_si128(at));
    const __m128i second = JoinPairs(map, _mm_loadu_si128(at + 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(first, second));
  }
  return i;
}

bool HasSsse3() {
  static const bool has_ssse3 = __builtin_cpu_supports("ssse3") != 0;
  return has_ssse3;
}
#endif

}  // namespace

RowPacker::RowPacker(int bits, const std::uint8_t* index_of) : bits_(bits), index_of_(index_of) {
  const auto map = [&](unsigned index) -> unsigned {
    return index_of != nullptr ? index_of[index] & 0x0FU : index;
  };
  for (unsigned pair = 0; pair < 256; ++pair) {
    pair_[pair] = static_cast<std::uint8_t>((map(pair >> 4) << 4) | map(pair & 0x0FU));
  }
  for (unsigned index = 0; index < 16; ++index) map_[index] = static_cast<std::uint8_t>(map(index));
}

void RowPacker::Pack(const std::uint8_t* indices, std::size_t width, std::uint8_t* out) const {
  switch (bits_) {
    case 1: return PackRow<1>(indices, width, index_of_, out);
    case 2: return PackRow<2>(indices, width, index_of_, out);
    case 4: return PackPairs(indices, width, out);
    default: return PackRow<8>(indices, width, index_of_, out);
  }
}

// Four bits, the common case, go two pixels at a time through the table of pairs (or 32
// at a time with SSSE3), where packing pixel by pixel was the largest part of writing a
// picture.
void RowPacker::PackPairs(const std::uint8_t* indices, std::size_t width, std::uint8_t* out) const {
  const std::size_t whole = width / 2;
  std::size_t i = 0;
#ifdef ZARNE_PACK_SSSE3
  if (HasSsse3()) i = PackPairsSsse3(indices, whole, map_.data(), out);
#endif
  for (; i < whole; ++i) {
    out[i] = pair_[((indices[2 * i] & 0x0FU) << 4) | (indices[2 * i + 1] & 0x0FU)];
  }
  if (width % 2 != 0) {
    out[whole] = static_cast<std::uint8_t>(pair_[(indices[width - 1] & 0x0FU) << 4] & 0xF0U);
  }
}

}  // namespace headless
