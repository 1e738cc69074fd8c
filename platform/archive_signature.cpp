#include "platform/archive_signature.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/zip_directory.hpp"

namespace platform {
namespace {

// The first bytes: enough for a tar header (512) and the ISO 9660 descriptors are read
// apart.
constexpr std::size_t kHeadBytes = 512;
constexpr std::uint64_t kIsoDescriptor = 0x8001;  // "CD001" in the first volume descriptor

std::size_t ReadAt(int fd, std::uint8_t* out, std::size_t size, std::uint64_t at) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, out + got, size - got, static_cast<off_t>(at + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

bool StartsWith(const std::uint8_t* bytes, std::size_t size, std::string_view magic) {
  return size >= magic.size() && std::memcmp(bytes, magic.data(), magic.size()) == 0;
}

std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// A tar header, any variant: its checksum (the sum of its bytes, the checksum field read
// as spaces) matches the octal number in that field.
bool IsTarHeader(const std::uint8_t* h, std::size_t size) {
  if (size < 512 || h[0] == 0) return false;
  unsigned sum = 0;
  for (std::size_t i = 0; i < 512; ++i) sum += (i >= 148 && i < 156) ? ' ' : h[i];
  unsigned stored = 0;
  std::size_t i = 148;
  while (i < 156 && h[i] == ' ') ++i;
  bool digits = false;
  for (; i < 156 && h[i] >= '0' && h[i] <= '7'; ++i) {
    stored = stored * 8 + (h[i] - '0');
    digits = true;
  }
  return digits && stored == sum;
}

// A bare LZMA stream (".lzma"), which has no magic: its properties byte, a dictionary
// size of the form 2^n or 3 * 2^(n-1), an uncompressed size that is unknown or sane, and
// the range coder's first byte, zero.
bool IsLzmaStream(const std::uint8_t* h, std::size_t size) {
  if (size < 14 || h[0] > (4 * 5 + 4) * 9 + 8 || h[13] != 0) return false;
  const std::uint32_t dictionary = Le32(h + 1);
  bool dictionary_ok = false;
  for (int n = 12; n <= 30 && !dictionary_ok; ++n) {
    dictionary_ok = dictionary == (1u << n) || dictionary == (3u << (n - 1));
  }
  if (!dictionary_ok) return false;
  const bool unknown = std::all_of(h + 5, h + 13, [](std::uint8_t b) { return b == 0xFF; });
  return unknown || h[12] == 0;  // below 2^56 bytes
}

bool IsLhaHeader(const std::uint8_t* h, std::size_t size) {
  if (size < 22 || h[2] != '-' || h[6] != '-') return false;
  const std::string_view method(reinterpret_cast<const char*>(h + 3), 3);
  const bool known = (method[0] == 'l' && method[1] == 'h' &&
                      ((method[2] >= '0' && method[2] <= '7') || method[2] == 'd')) ||
                     method == "lzs" || method == "lz4" || method == "lz5";
  return known && h[20] <= 3;  // the header level
}

bool HasLibarchiveSignature(const std::uint8_t* h, std::size_t size) {
  static constexpr std::string_view kMagics[] = {
      std::string_view("7z\xBC\xAF\x27\x1C", 6),  // 7-Zip
      std::string_view("Rar!\x1A\x07", 6),        // RAR 1.5 to 5
      std::string_view("MSCF\0\0\0\0", 8),        // CAB
      "070707",
      "070701",
      "070702",
      "070727",  // cpio, the text headers
      std::string_view("\xC7\x71", 2),
      std::string_view("\x71\xC7", 2),  // cpio, binary
      std::string_view("\x1F\x8B", 2),  // gzip
      std::string_view("\x1F\x9D", 2),  // compress
      "BZh",                            // bzip2
      std::string_view("\xFD"
                       "7zXZ\0",
                       6),                      // xz
      std::string_view("\x28\xB5\x2F\xFD", 4),  // zstd
      std::string_view("\x04\x22\x4D\x18", 4),  // lz4
      std::string_view("\x02\x21\x4C\x18", 4),  // lz4, the legacy frame
      "MZ",
      std::string_view("\x7F"
                       "ELF",
                       4),  // a program that may carry one
  };
  for (const std::string_view magic : kMagics) {
    if (StartsWith(h, size, magic)) return true;
  }
  // Skippable frames of zstd and lz4 (0x184D2A50 to 0x184D2A5F) ahead of the data.
  if (size >= 4 && (Le32(h) & 0xFFFFFFF0u) == 0x184D2A50u) return true;
  return IsTarHeader(h, size) || IsLhaHeader(h, size) || IsLzmaStream(h, size);
}

}  // namespace

ArchiveKind ArchiveKindOf(int fd, std::uint64_t size) {
  std::array<std::uint8_t, kHeadBytes> head{};
  const std::size_t got = ReadAt(fd, head.data(), head.size(), 0);
  if (StartsWith(head.data(), got, "PK\x03\x04") || HasZipEndRecord(fd, size)) {
    return ArchiveKind::kZip;
  }
  if (HasLibarchiveSignature(head.data(), got)) return ArchiveKind::kLibarchive;
  std::array<std::uint8_t, 5> iso{};
  if (size > kIsoDescriptor + iso.size() &&
      ReadAt(fd, iso.data(), iso.size(), kIsoDescriptor) == iso.size() &&
      StartsWith(iso.data(), iso.size(), "CD001")) {
    return ArchiveKind::kLibarchive;
  }
  return ArchiveKind::kNone;
}

}  // namespace platform
