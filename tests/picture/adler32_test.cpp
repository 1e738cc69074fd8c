#include "picture/adler32.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// (zlib reads a null buffer as a request for the first checksum, 1: no bytes are no change.)
std::uint32_t ZlibAdler32(std::uint32_t adler, const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return adler;
  return static_cast<std::uint32_t>(
      adler32(adler, bytes.data(), static_cast<uInt>(bytes.size())));
}

// Lengths around the 16-byte steps and the stretches between reductions, all bytes 255
// (the sums' worst case) and random ones, from the start of a stream and from a checksum
// near the modulus.
TEST(Adler32, AgreesWithZlibOnEveryLengthAndStart) {
  std::mt19937 rng(5);
  for (const std::size_t length :
       {0u, 1u, 15u, 16u, 17u, 31u, 5535u, 5536u, 5551u, 5552u, 5553u, 11104u, 70000u}) {
    for (const bool all_ones : {true, false}) {
      std::vector<std::uint8_t> bytes(length, 0xFF);
      if (!all_ones) {
        for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(rng());
      }
      for (const std::uint32_t start : {1u, 0xFFF0FFF0u, 0x1234ABCDu}) {
        EXPECT_EQ(picture::Adler32(start, bytes), ZlibAdler32(start, bytes))
            << length << " bytes, " << (all_ones ? "all 255" : "random") << ", from " << start;
      }
    }
  }
}

}  // namespace
