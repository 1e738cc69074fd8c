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
  // The bound holds whatever the bytes are, so the stream always fits.
  out.resize(at + libdeflate_zlib_compress_bound(compressor_.get(), bytes.size()));
  const std::size_t made = libdeflate_zlib_compress(compressor_.get(), bytes.data(), bytes.size(),
                                                    out.data() + at, out.size() - at);
  out.resize(at + made);
}

std::uint32_t Crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  return libdeflate_crc32(crc, bytes.data(), bytes.size());
}

std::uint32_t Adler32(std::uint32_t adler, std::span<const std::uint8_t> bytes) {
  return libdeflate_adler32(adler, bytes.data(), bytes.size());
}

}  // namespace picture
