#include "picture/vga_font.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/cp437.hpp"

#if ZARNE_HAVE_GZIP_FONTS
#include "picture/libdeflate_library.hpp"
#endif

namespace picture {
namespace {

// A PSF1 font of 512 glyphs with a full Unicode table is under 20 KB; anything far larger
// is not a console font (and a compressed file must not unpack without bound).
constexpr std::size_t kMaxFontBytes = 1 << 20;

constexpr std::uint8_t kPsf1Magic0 = 0x36;
constexpr std::uint8_t kPsf1Magic1 = 0x04;
constexpr std::uint8_t kModeHas512 = 0x01;
constexpr std::uint8_t kModeHasTable = 0x02;
constexpr std::uint8_t kModeHasSequences = 0x04;
constexpr std::size_t kHeaderBytes = 4;
constexpr std::uint16_t kTableGlyphEnd = 0xFFFF;
constexpr std::uint16_t kTableSequenceStart = 0xFFFE;

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw FontError("font '" + path + "': " + what);
}

std::string ErrnoText(int errno_value) { return std::strerror(errno_value); }

// The file's bytes as they lie, at most `limit` + 1 of them (so that a longer file is
// seen to be too long). They grow a chunk at a time: a console font is a few KB, and a
// buffer of the whole bound would be faulted in at every start for nothing.
std::vector<std::uint8_t> ReadFileBytes(const std::string& path, std::size_t limit) {
  errno = 0;
  const std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"),
                                                                &std::fclose);
  if (!file) Fail(path, errno != 0 ? ErrnoText(errno) : "cannot open");
  constexpr std::size_t kChunkBytes = 16384;
  std::vector<std::uint8_t> bytes;
  std::size_t filled = 0;
  while (filled <= limit) {
    bytes.resize(std::min(filled + kChunkBytes, limit + 1));
    filled += std::fread(bytes.data() + filled, 1, bytes.size() - filled, file.get());
    if (std::ferror(file.get())) Fail(path, ErrnoText(errno));
    if (filled < bytes.size()) break;  // the file ended
  }
  bytes.resize(filled);
  return bytes;
}

bool IsGzip(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B;
}

#if ZARNE_HAVE_GZIP_FONTS
// The gzip members of `packed`, one after another as gzip reads them (anything after the
// last member that is no member is ignored), unpacked by libdeflate into room for
// kMaxFontBytes + 1 bytes that is not cleared, so only the pages filled are faulted in.
std::vector<std::uint8_t> Gunzip(const std::string& path, std::span<const std::uint8_t> packed) {
  const LibdeflateApi* api = nullptr;
  try {
    api = &Libdeflate();
  } catch (const std::runtime_error& error) {
    Fail(path, std::string("is gzip-compressed, and ") + error.what());
  }
  const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> unpacker(
      api->alloc_decompressor(), api->free_decompressor);
  if (!unpacker) throw std::bad_alloc();
  const std::size_t room = kMaxFontBytes + 1;
  const auto out = std::make_unique_for_overwrite<std::uint8_t[]>(room);
  std::size_t filled = 0;
  while (IsGzip(packed)) {
    std::size_t used = 0;
    std::size_t made = 0;
    const libdeflate_result result =
        api->gzip_decompress_ex(unpacker.get(), packed.data(), packed.size(), out.get() + filled,
                                room - filled, &used, &made);
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE) Fail(path, "too large for a console font");
    if (result != LIBDEFLATE_SUCCESS) Fail(path, "is not a whole gzip-compressed file");
    filled += made;
    packed = packed.subspan(used);
  }
  if (filled > kMaxFontBytes) Fail(path, "too large for a console font");
  return std::vector<std::uint8_t>(out.get(), out.get() + filled);
}
#endif

// A font file's bytes, unpacked when it is gzip-compressed (as the console's fonts are).
// A compressed file is bounded as the font it holds: it is smaller.
std::vector<std::uint8_t> ReadFontFile(const std::string& path) {
  std::vector<std::uint8_t> bytes = ReadFileBytes(path, kMaxFontBytes);
  if (bytes.size() > kMaxFontBytes) Fail(path, "too large for a console font");
  if (!IsGzip(bytes)) return bytes;
#if ZARNE_HAVE_GZIP_FONTS
  return Gunzip(path, bytes);
#else
  Fail(path,
       "is gzip-compressed, and this build reads no gzip-compressed fonts (use an "
       "uncompressed .psf)");
#endif
}

// A code point of the Unicode table and a glyph the table gives it.
struct TableEntry {
  char32_t code_point = 0;
  std::uint16_t glyph = 0;
};

// The Unicode table's entries sorted by code point, and for each code point by glyph, so
// that the first entry of a code point is the first glyph the table gives it. Sequences
// (several code points drawn as one glyph) are passed over: code page 437 needs none. A
// sorted list, not a map: a font is read at every start, and its few hundred entries
// are found by a binary search without a node each.
std::vector<TableEntry> ReadUnicodeTable(const std::string& path,
                                         std::span<const std::uint8_t> table,
                                         std::size_t glyph_count) {
  std::vector<TableEntry> entries;
  entries.reserve(table.size() / 2);
  std::size_t at = 0;
  for (std::size_t glyph = 0; glyph < glyph_count; ++glyph) {
    bool in_sequences = false;
    for (;;) {
      if (at + 2 > table.size()) Fail(path, "the Unicode table ends early");
      const auto value = static_cast<std::uint16_t>(table[at] | (table[at + 1] << 8));
      at += 2;
      if (value == kTableGlyphEnd) break;
      if (value == kTableSequenceStart) in_sequences = true;
      if (!in_sequences) entries.push_back({value, static_cast<std::uint16_t>(glyph)});
    }
  }
  std::sort(entries.begin(), entries.end(), [](const TableEntry& a, const TableEntry& b) {
    return a.code_point != b.code_point ? a.code_point < b.code_point : a.glyph < b.glyph;
  });
  return entries;
}

std::optional<std::size_t> Find(const std::vector<TableEntry>& entries, char32_t cp) {
  const auto it = std::lower_bound(
      entries.begin(), entries.end(), cp,
      [](const TableEntry& entry, char32_t wanted) { return entry.code_point < wanted; });
  if (it == entries.end() || it->code_point != cp) return std::nullopt;
  return it->glyph;
}

// The glyph index that code page 437 byte `code` takes. Byte 0 and byte 255 are blanks on
// screen, so a font may lack them: 0 then draws blank, 255 as a space.
std::optional<std::size_t> GlyphIndexOf(const std::vector<TableEntry>& entries, std::uint8_t code) {
  if (const auto index = Find(entries, platform::Cp437ToUnicode(code))) return index;
  if (code == 0xFF) return Find(entries, U' ');
  return std::nullopt;
}

}  // namespace

VgaFont VgaFont::Load(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadFontFile(path);
  if (bytes.size() >= 4 && bytes[0] == 0x72 && bytes[1] == 0xB5 && bytes[2] == 0x4A &&
      bytes[3] == 0x86) {
    Fail(path, "is a PSF2 font; an 8x16 PSF1 font is needed");
  }
  if (bytes.size() < kHeaderBytes || bytes[0] != kPsf1Magic0 || bytes[1] != kPsf1Magic1) {
    Fail(path, "not a PSF1 console font");
  }
  const std::uint8_t mode = bytes[2];
  const std::uint8_t rows = bytes[3];
  if (rows != kGlyphHeight) {
    Fail(path, "has glyphs of " + std::to_string(rows) + " rows; an 8x16 font is needed");
  }
  const std::size_t glyph_count = (mode & kModeHas512) != 0 ? 512 : 256;
  const std::size_t glyph_bytes = glyph_count * kGlyphHeight;
  if (bytes.size() < kHeaderBytes + glyph_bytes) Fail(path, "the glyphs end early");
  if ((mode & (kModeHasTable | kModeHasSequences)) == 0) {
    Fail(path, "has no Unicode table to find the code page 437 characters by");
  }
  const std::span<const std::uint8_t> all(bytes);
  const std::vector<TableEntry> entries =
      ReadUnicodeTable(path, all.subspan(kHeaderBytes + glyph_bytes), glyph_count);

  std::array<Glyph, 256> glyphs{};
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    const std::optional<std::size_t> index = GlyphIndexOf(entries, byte);
    if (!index) {
      if (byte == 0) continue;  // stays blank
      char hex[8] = {};
      std::snprintf(hex, sizeof hex, "0x%02X", code);
      Fail(path, std::string("has no glyph for code page 437 byte ") + hex +
                     " (a VGA-style font with the full code page 437 set is needed)");
    }
    const std::size_t from = kHeaderBytes + *index * kGlyphHeight;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(from), kGlyphHeight,
                glyphs[byte].begin());
  }
  return VgaFont(glyphs);
}

}  // namespace picture
