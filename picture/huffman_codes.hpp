#pragma once
// Huffman codes as deflate defines them: code lengths of a bounded size for symbols of
// given frequencies, and the canonical codes those lengths stand for.

#include <cstdint>
#include <span>
#include <vector>

namespace picture {

// A code as it goes into a deflate stream: `length` bits of `bits`, the first in the
// lowest bit.
struct Code {
  std::uint32_t bits = 0;
  std::uint32_t length = 0;
};

// The code length of each symbol (0 for a symbol of frequency 0), none above `limit`
// bits. At least two symbols get a code, whatever the frequencies, so the code is
// always complete (a decoder may refuse a code of one symbol). At most 288 symbols, as
// deflate's largest alphabet; more throw std::invalid_argument.
std::vector<std::uint8_t> HuffmanLengths(std::span<const std::uint32_t> frequencies, int limit);

// The canonical code of each symbol for these lengths (deflate's rule: shorter codes
// first, then by symbol), bit-reversed since deflate sends a code's highest bit first.
std::vector<Code> CanonicalCodes(std::span<const std::uint8_t> lengths);

}  // namespace picture
