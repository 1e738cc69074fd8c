#include "picture/zlib_compressor.hpp"

#include <memory>
#include <new>
#include <stdexcept>

#include "picture/libdeflate_library.hpp"

namespace picture {

void ZlibCompressor::Free::operator()(libdeflate_compressor* compressor) const {
  Libdeflate().free_compressor(compressor);
}

ZlibCompressor::ZlibCompressor(int level) {
  if (level < 1 || level > 12) throw std::invalid_argument("picture: no such compression level");
  compressor_.reset(Libdeflate().alloc_compressor(level));
  if (!compressor_) throw std::bad_alloc();
}

void ZlibCompressor::Append(std::vector<std::uint8_t>& out,
                            std::span<const std::uint8_t> bytes) const {
  // Pictures shrink to a small part of their bytes, so room for a quarter of them is tried
  // first, then the room of the bound, which holds whatever the bytes are. The stream is
  // made in room that is not cleared, so that only the pages it fills are faulted in, and
  // then appended.
  for (const std::size_t room :
       {bytes.size() / 4 + 64, Libdeflate().zlib_compress_bound(compressor_.get(), bytes.size())}) {
    const auto stream = std::make_unique_for_overwrite<std::uint8_t[]>(room);
    const std::size_t made = Libdeflate().zlib_compress(compressor_.get(), bytes.data(),
                                                        bytes.size(), stream.get(), room);
    if (made != 0) {
      out.insert(out.end(), stream.get(), stream.get() + made);
      return;
    }
  }
  throw std::logic_error("picture: a zlib stream larger than its bound");
}

std::uint32_t Crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  return Libdeflate().crc32(crc, bytes.data(), bytes.size());
}

std::uint32_t Adler32(std::uint32_t adler, std::span<const std::uint8_t> bytes) {
  return Libdeflate().adler32(adler, bytes.data(), bytes.size());
}

}  // namespace picture
