#pragma once
// Whole buffers compressed into zlib streams (RFC 1950) by libdeflate, and the checksums
// that the files we write carry. The compressor's level is chosen by its use: a file that
// is kept wants the fewest bytes, a picture sent many times a second the least work.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct libdeflate_compressor;

namespace picture {

class ZlibCompressor {
 public:
  // `level` as libdeflate counts them: 1 (fastest) to 12 (smallest). Anything else throws
  // std::invalid_argument; a compressor that can't be made throws std::bad_alloc.
  explicit ZlibCompressor(int level);

  // `bytes` as one zlib stream, appended to `out`.
  void Append(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) const;

 private:
  struct Free {
    void operator()(libdeflate_compressor* compressor) const;
  };
  std::unique_ptr<libdeflate_compressor, Free> compressor_;
};

// CRC-32 (ISO 3309, as PNG chunks and gzip use it) of `bytes` following on from `crc`
// (0 for the first bytes).
std::uint32_t Crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes);

// Adler-32 (the zlib stream's checksum) of `bytes` following on from `adler` (1 for the
// first bytes).
std::uint32_t Adler32(std::uint32_t adler, std::span<const std::uint8_t> bytes);

}  // namespace picture
