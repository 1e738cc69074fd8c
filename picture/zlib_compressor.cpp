#include "picture/zlib_compressor.hpp"

#include <libdeflate.h>

#include <new>
#include <stdexcept>

namespace picture {

void ZlibCompressor::Free::operator()(libdeflate_compressor* compressor) const {
  libdeflate_free_compressor(compressor);
}

ZlibCompressor::ZlibCompressor(int level) {
  if (level < 1 || level > 12) throw std::invalid_argument("picture: no such compression level");
  compressor_.reset(libdeflate_alloc_compressor(level));
  if (!compressor_) throw std::bad_alloc();
}

void ZlibCompressor::Append(std::vector<std::uint8_t>& out,
                            std::span<const std::uint8_t> bytes) const {
  const std::size_t at = out.size();
  // Pictures shrink to a small part of their bytes, so room for a quarter of them is tried
  // first: the room of the bound, which holds whatever the bytes are, costs the zeroing
  // and the page faults of a buffer as large as the input.
  for (const std::size_t room :
       {bytes.size() / 4 + 64, libdeflate_zlib_compress_bound(compressor_.get(), bytes.size())}) {
    out.resize(at + room);
    const std::size_t made = libdeflate_zlib_compress(compressor_.get(), bytes.data(), bytes.size(),
                                                      out.data() + at, room);
    if (made != 0) {
      out.resize(at + made);
      return;
    }
  }
  throw std::logic_error("picture: a zlib stream larger than its bound");
}

std::uint32_t Crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  return libdeflate_crc32(crc, bytes.data(), bytes.size());
}

std::uint32_t Adler32(std::uint32_t adler, std::span<const std::uint8_t> bytes) {
  return libdeflate_adler32(adler, bytes.data(), bytes.size());
}

}  // namespace picture
