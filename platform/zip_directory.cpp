/*
 * Walks the central directory of a ZIP and hands out the data of single entries, block by block.
 * The walk starts at the end record in the file's tail, steps through the headers and passes each
 * member to a sink together with the place of its data. A ZipEntryData is then built from such a
 * place and works in the buffers of a ZipScratch, which serves one entry at a time and keeps its
 * inflater for the next. A directory that can't be accepted gives false; a damaged entry throws
 * ArchiveError.
 */
#include "platform/zip_directory.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/archive_pack.hpp"
#include "platform/zlib_library.hpp"

namespace platform {
namespace {

// zlib, loaded by the first ZIP that needs it.
const ZlibApi& Zlib() {
  std::string why;
  const ZlibApi* api = LoadedZlib(why);
  if (api == nullptr) throw ArchiveError(why);
  return *api;
}

constexpr std::uint32_t kEndSignature = 0x06054B50;           // PK 5 6
constexpr std::uint32_t kEnd64Signature = 0x06064B50;         // PK 6 6
constexpr std::uint32_t kEnd64LocatorSignature = 0x07064B50;  // PK 6 7
constexpr std::uint32_t kCentralSignature = 0x02014B50;       // PK 1 2
constexpr std::uint32_t kLocalSignature = 0x04034B50;         // PK 3 4
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kEnd64LocatorSize = 20;
constexpr std::size_t kEnd64Size = 56;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::uint32_t kMax32 = 0xFFFFFFFF;
constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagStrongEncryption = 0x0040;
constexpr std::uint16_t kFlagUtf8 = 0x0800;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflated = 8;
constexpr std::uint16_t kMethodAes = 99;
constexpr std::uint16_t kSystemUnix = 3;

// Put together byte by byte, so the fields may lie at odd addresses and the host's byte order
// doesn't matter.
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(Le16(p)) | static_cast<std::uint32_t>(Le16(p + 2)) << 16;
}
std::uint64_t Le64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(Le32(p)) | static_cast<std::uint64_t>(Le32(p + 4)) << 32;
}

// Goes on after short and interrupted reads. The end of the file and a read error both just end it
// early, so a caller must compare the count with what it asked for.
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

// A view of the file read a large piece at a time, for the walk over the directory.
class Window {
 public:
  Window(int fd, std::uint64_t end) : fd_(fd), end_(end) {}
  // `count` bytes at `at`, or null when they pass the end.
  const std::uint8_t* At(std::uint64_t at, std::size_t count) {
    // Written as a subtraction because `at + count` could wrap with a huge offset.
    if (at > end_ || count > end_ - at) return nullptr;
    if (at >= start_ && at + count <= start_ + size_) return bytes_.data() + (at - start_);
    // A refill starts at `at` itself. With bytes 0 to 262,143 held, a 46-byte header at 262,100
    // would end at 262,146, so the window moves to 262,100. Pointers given out before are stale
    // from here on.
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(std::max(count, kPiece), end_ - at));
    if (bytes_.size() < want) bytes_.resize(want);
    start_ = at;
    size_ = ReadAt(fd_, bytes_.data(), want, at);
    return size_ >= count ? bytes_.data() : nullptr;
  }

 private:
  static constexpr std::size_t kPiece = 256 * 1024;
  int fd_;
  std::uint64_t end_;
  std::vector<std::uint8_t> bytes_;
  std::uint64_t start_ = 0;
  std::size_t size_ = 0;
};

// What the end record (and its ZIP64 form) says of the central directory, and where the
// record itself lies: the directory ends there.
struct EndRecord {
  std::uint64_t directory_offset = 0;  // as declared
  std::uint64_t directory_size = 0;
  std::uint64_t entries = 0;
  std::uint64_t at = 0;  // the first byte of the end record, or of the ZIP64 end record
};

// The last end record whose comment fits in the file.
std::optional<std::uint64_t> FindEndRecord(int fd, std::uint64_t size,
                                           std::vector<std::uint8_t>& tail) {
  if (size < kEndSize) return std::nullopt;
  const std::size_t reach =
      static_cast<std::size_t>(std::min<std::uint64_t>(size, kEndSize + 0xFFFF));
  tail.resize(reach);
  const std::uint64_t tail_start = size - reach;
  if (ReadAt(fd, tail.data(), reach, tail_start) != reach) return std::nullopt;
  // Searched backwards, since a comment of up to 65,535 bytes may follow the record. In a tail of
  // 100 bytes `at` starts as 79 and the loop's test makes it 78, the last place where 22 bytes
  // fit.
  for (std::size_t at = reach - kEndSize + 1; at-- > 0;) {
    if (Le32(&tail[at]) != kEndSignature) continue;
    if (at + kEndSize + Le16(&tail[at + 20]) <= reach) return tail_start + at;
  }
  return std::nullopt;
}

std::optional<EndRecord> ReadEndRecord(int fd, std::uint64_t size) {
  std::vector<std::uint8_t> tail;
  const std::optional<std::uint64_t> at = FindEndRecord(fd, size, tail);
  if (!at) return std::nullopt;
  const std::uint8_t* end = &tail[static_cast<std::size_t>(*at - (size - tail.size()))];
  // One disk only: the disk numbers are zero.
  if (Le16(end + 4) != 0 || Le16(end + 6) != 0) return std::nullopt;
  EndRecord record{Le32(end + 16), Le32(end + 12), Le16(end + 10), *at};
  // A field filled with ones says that its real value stands in the ZIP64 end record.
  const bool wide =
      Le32(end + 12) == kMax32 || Le32(end + 16) == kMax32 || Le16(end + 10) == 0xFFFF;
  if (!wide || *at < kEnd64LocatorSize) return record;
  std::uint8_t locator[kEnd64LocatorSize];
  if (ReadAt(fd, locator, sizeof locator, *at - kEnd64LocatorSize) != sizeof locator ||
      Le32(locator) != kEnd64LocatorSignature) {
    return record;  // a ZIP of 65,535 entries, but no ZIP64 one
  }
  // The ZIP64 end record lies right before its locator (its declared offset may be off
  // by a prefix, as in a self-extracting archive).
  if (*at < kEnd64LocatorSize + kEnd64Size) return std::nullopt;
  // The two records are stepped over backwards: with the end record at 1000 the locator is at 980
  // and the ZIP64 record at 924. That position is also returned as `at`, because the directory
  // ends there and not at the plain end record.
  const std::uint64_t end64_at = *at - kEnd64LocatorSize - kEnd64Size;
  std::uint8_t end64[kEnd64Size];
  if (ReadAt(fd, end64, sizeof end64, end64_at) != sizeof end64 || Le32(end64) != kEnd64Signature) {
    return std::nullopt;
  }
  return EndRecord{Le64(end64 + 48), Le64(end64 + 40), Le64(end64 + 32), end64_at};
}

// The extra fields of a central header that matter here: the ZIP64 sizes and offset, and
// the Unicode path (Info-ZIP), taken when it belongs to the name as stored.
void ReadExtra(const std::uint8_t* extra, std::size_t size, std::string_view raw_name,
               ZipMember& member, std::uint32_t packed32, std::uint32_t size32,
               std::uint32_t offset32, std::string_view& unicode_path) {
  while (size >= 4) {
    const std::uint16_t id = Le16(extra);
    // Cut to what is left of the extra data, so that a false length can't make `size` wrap at the
    // end of the loop.
    const std::size_t length = std::min<std::size_t>(Le16(extra + 2), size - 4);
    const std::uint8_t* field = extra + 4;
    if (id == 0x0001) {
      std::size_t used = 0;
      // The ZIP64 field holds only the values whose 32-bit slot is all ones, packed in a fixed
      // order: size, packed size, offset. The three calls below must keep it. If the offset alone
      // is wide, the first two calls use nothing and it is read from the field's first 8 bytes.
      const auto wide = [&](std::uint32_t narrow, std::uint64_t& value) {
        if (narrow != kMax32 || used + 8 > length) return;
        value = Le64(field + used);
        used += 8;
      };
      wide(size32, member.place.size);
      wide(packed32, member.place.packed);
      wide(offset32, member.place.local_header);
    } else if (id == 0x7075 && length >= 5 && field[0] == 1 &&
               Le32(field + 1) == static_cast<std::uint32_t>(Zlib().crc32(
                                      0, reinterpret_cast<const Bytef*>(raw_name.data()),
                                      static_cast<uInt>(raw_name.size())))) {
      // A version byte and the CRC-32 of the stored name come before the path, so a field of 17
      // bytes holds 12 of path. The result is a view into the header's bytes, not a copy.
      unicode_path = std::string_view(reinterpret_cast<const char*>(field + 5), length - 5);
    }
    extra += 4 + length;
    size -= 4 + length;
  }
}

ZipMember::Type TypeOf(std::string_view path, std::uint16_t made_by, std::uint32_t attributes) {
  // The closing slash decides before any attribute. Otherwise Unix archives keep the file mode in
  // the upper 16 bits: 0x41ED0000 gives octal 040755, a folder. A mode without type bits counts as
  // a file.
  if (!path.empty() && path.back() == '/') return ZipMember::Type::kFolder;
  if ((made_by >> 8) == kSystemUnix) {
    switch ((attributes >> 16) & 0170000) {
      case 0040000:
        return ZipMember::Type::kFolder;
      case 0100000:
      case 0:
        return ZipMember::Type::kFile;
      default:
        return ZipMember::Type::kOther;  // links, devices
    }
  }
  return (attributes & 0x10) != 0 ? ZipMember::Type::kFolder : ZipMember::Type::kFile;
}

}  // namespace

bool HasZipEndRecord(int fd, std::uint64_t size) {
  // Looks for the end record alone; ReadZipDirectory may still refuse the archive.
  std::vector<std::uint8_t> tail;
  return FindEndRecord(fd, size, tail).has_value();
}

bool ReadZipDirectory(int fd, std::uint64_t size, const std::function<void(std::size_t)>& expect,
                      const ZipMemberSink& take) {
  const std::optional<EndRecord> end = ReadEndRecord(fd, size);
  if (!end || end->directory_size > end->at) return false;
  // Where the directory lies: right before the end record. A prefix (a self-extracting
  // program) moves every offset the archive declares by as much.
  const std::uint64_t start = end->at - end->directory_size;
  if (end->directory_offset > start) return false;
  // If the end record is at 5000 and the directory has 800 bytes, it starts at 4200; a declared
  // offset of 4000 then means a prefix of 200, which is added to every local header offset below.
  const std::uint64_t prefix = start - end->directory_offset;
  // A header takes at least 46 bytes, so a directory of 800 bytes announces 17 entries at most,
  // whatever count the end record claims.
  expect(static_cast<std::size_t>(std::min(end->entries, end->directory_size / kCentralSize)));
  Window window(fd, end->at);
  std::string path;
  for (std::uint64_t at = start; at < end->at;) {
    const std::uint8_t* header = window.At(at, kCentralSize);
    // A refusal inside the loop may come after members have gone to `take`; they form a whole
    // directory only when the result is true.
    if (header == nullptr || Le32(header) != kCentralSignature) return false;
    // The lengths are copied out first, since the next call of At may refill the buffer `header`
    // points into.
    const std::size_t name_size = Le16(header + 28);
    const std::size_t extra_size = Le16(header + 30);
    const std::size_t comment_size = Le16(header + 32);
    // The header again with its name and extra fields, which may need a fresh read.
    header = window.At(at, kCentralSize + name_size + extra_size);
    if (header == nullptr) return false;
    const std::uint8_t* names = header + kCentralSize;
    const std::string_view raw_name(reinterpret_cast<const char*>(names), name_size);
    const std::uint16_t flags = Le16(header + 8);
    const std::uint16_t method = Le16(header + 10);
    ZipMember member;
    // The 32-bit values go in first; ReadExtra then replaces those that the ZIP64 field gives in
    // full.
    member.place = {Le32(header + 42), Le32(header + 20), Le32(header + 24), Le32(header + 16),
                    method};
    std::string_view unicode_path;
    ReadExtra(names + name_size, extra_size, raw_name, member, Le32(header + 20), Le32(header + 24),
              Le32(header + 42), unicode_path);
    member.path = (flags & kFlagUtf8) != 0 || unicode_path.empty() ? raw_name : unicode_path;
    member.type = TypeOf(member.path, Le16(header + 4), Le32(header + 38));
    member.encrypted =
        (flags & (kFlagEncrypted | kFlagStrongEncryption)) != 0 || method == kMethodAes;
    if (member.place.local_header > UINT64_MAX - prefix) return false;
    member.place.local_header += prefix;
    if (member.place.local_header >= size) return false;
    const bool readable = method == kMethodStored || method == kMethodDeflated;
    // One plain file packed by another method refuses the whole archive. Folders, links and
    // encrypted entries pass, marked as such for the sink.
    if (member.type == ZipMember::Type::kFile && !member.encrypted && !readable) return false;
    // The name's bytes stay in the window only until the next read.
    path.assign(member.path);
    member.path = path;
    take(member);
    at += kCentralSize + name_size + extra_size + comment_size;
  }
  return true;
}

// The input room: a block of data, or the local header, its names and a small entry's data
// read at once.
constexpr std::size_t kInRoom = ZipEntryData::kBlock + kLocalSize + 1024;

// The buffers stay uninitialised, as they are filled before they are read. The z_stream is zeroed,
// because zlib looks at its allocator fields when the inflater is made.
ZipScratch::ZipScratch()
    : in_(std::make_unique_for_overwrite<std::uint8_t[]>(kInRoom)),
      out_(std::make_unique_for_overwrite<std::uint8_t[]>(ZipEntryData::kBlock)),
      inflater_(std::make_unique<z_stream>()) {}

ZipScratch::~ZipScratch() {
  if (inflater_ready_) Zlib().inflateEnd(inflater_.get());  // loaded: it made the inflater
}

ZipEntryData::ZipEntryData(int fd, std::uint64_t file_size, const ZipPlace& place,
                           ZipScratch& scratch)
    : fd_(fd), place_(place), scratch_(scratch), in_(scratch.in_.get()), out_(scratch.out_.get()) {
  if (scratch_.in_use_) throw std::logic_error("a ZIP's scratch is in use");
  // The local header and, for a small entry, all its data in one read.
  const std::size_t first = static_cast<std::size_t>(
      std::min<std::uint64_t>({kLocalSize + 1024 + place.packed, kInRoom,
                               file_size - std::min(file_size, place.local_header)}));
  const std::size_t got = ReadAt(fd_, in_, first, place.local_header);
  if (got < kLocalSize || Le32(in_) != kLocalSignature) {
    throw ArchiveError("is damaged (an entry's local header is missing)");
  }
  // The name and extra lengths come from the local header, since its extra fields may differ from
  // the central ones.
  data_start_ = place.local_header + kLocalSize + Le16(in_ + 26) + Le16(in_ + 28);
  if (data_start_ > file_size || place.packed > file_size - data_start_) {
    throw ArchiveError("is damaged (an entry's data passes the end of the file)");
  }
  if (place.method == kMethodStored && place.packed != place.size) {
    throw ArchiveError("is damaged (a stored entry's sizes differ)");
  }
  const std::uint64_t window_end = place.local_header + got;
  const std::uint64_t in_window =
      window_end > data_start_ ? std::min(window_end - data_start_, place.packed) : 0;
  // Say the local header is at 1000, its names take 12 bytes, 500 bytes are packed and 1554 were
  // read. The data starts at 1042, so in_used_ is 42, in_size_ 542 and read_ 500: Fill needs no
  // further read. If the names pass the window, both positions meet at its end and read_ stays 0.
  in_used_ = static_cast<std::size_t>(std::min(data_start_, window_end) - place.local_header);
  in_size_ = in_used_ + static_cast<std::size_t>(in_window);
  read_ = in_window;
  if (place.method != kMethodStored) {
    z_stream& z = *scratch_.inflater_;
    const ZlibApi& zlib = Zlib();
    // Negative window bits mean raw deflate data, which is how a ZIP stores it, without zlib's
    // header and checksum. A reset keeps the memory of the inflater made for an earlier entry.
    const int result =
        scratch_.inflater_ready_ ? zlib.inflateReset(&z) : zlib.InflateInit2(&z, -MAX_WBITS);
    if (result != Z_OK) throw ArchiveError("can't be read (out of memory)");
    scratch_.inflater_ready_ = true;
    inflater_ = &z;
  }
  // Set last: a constructor that throws runs no destructor, and the scratch would stay in use for
  // good.
  scratch_.in_use_ = true;
}

ZipEntryData::~ZipEntryData() { scratch_.in_use_ = false; }

// True while input is waiting, false once every packed byte was read and used. A refill overwrites
// in_, and with it any stored block handed out before.
bool ZipEntryData::Fill() {
  if (in_used_ < in_size_) return true;
  if (read_ == place_.packed) return false;
  const std::size_t want =
      static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, place_.packed - read_));
  const std::size_t got = ReadAt(fd_, in_, want, data_start_ + read_);
  if (got != want) throw ArchiveError("is damaged (an entry is cut short)");
  read_ += got;
  in_used_ = 0;
  in_size_ = got;
  return true;
}

void ZipEntryData::Finish() {
  // Set before the checks, so that after a throw Next gives only empty blocks.
  ended_ = true;
  if (given_ != place_.size) throw ArchiveError("is damaged (an entry is cut short)");
  if (checked_ && crc_ != place_.crc) {
    throw ArchiveError("is damaged (an entry's CRC-32 is wrong)");
  }
}

std::span<const std::uint8_t> ZipEntryData::Inflated() {
  if (inflated_all_) return {};
  z_stream& z = *inflater_;
  z.next_out = out_;
  z.avail_out = static_cast<uInt>(kBlock);
  // Goes round until there is some output, since inflate may use up input and give nothing yet,
  // and Next takes an empty block for the end of the entry.
  while (z.avail_out == kBlock) {
    if (!Fill()) throw ArchiveError("is damaged (a deflated entry is cut short)");
    z.next_in = in_ + in_used_;
    z.avail_in = static_cast<uInt>(in_size_ - in_used_);
    const int result = Zlib().inflate(&z, Z_NO_FLUSH);
    // What inflate left unused stays for the next call: with in_size_ 542 and 100 bytes left,
    // in_used_ becomes 442.
    in_used_ = in_size_ - z.avail_in;
    if (result == Z_STREAM_END) {
      inflated_all_ = true;
      break;
    }
    if (result != Z_OK) throw ArchiveError("is damaged (a deflated entry can't be inflated)");
  }
  return {out_, kBlock - z.avail_out};
}

// Blocks go out before the totals are known: the size and the CRC-32 are checked by the call that
// finds no more data, so a caller must read up to the empty block to rely on them. A block lasts
// until the next call.
std::span<const std::uint8_t> ZipEntryData::Next() {
  if (ended_) return {};
  std::span<const std::uint8_t> block;
  if (inflater_) {
    block = Inflated();
  } else if (Fill()) {
    block = {in_ + in_used_, std::min(kBlock, in_size_ - in_used_)};
    in_used_ += block.size();
  }
  if (block.empty()) {
    Finish();
    return {};
  }
  // Checked before adding, so given_ never passes the declared size, the subtraction can't wrap,
  // and an entry that inflates to more is stopped at the first block too many.
  if (block.size() > place_.size - given_) {
    throw ArchiveError("is damaged (an entry is longer than its directory says)");
  }
  given_ += block.size();
  if (checked_) {
    crc_ = static_cast<std::uint32_t>(
        Zlib().crc32(crc_, block.data(), static_cast<uInt>(block.size())));
  }
  return block;
}

// For stored entries only, and before Next has been called, as the tail is counted back from the
// end of the first read: with in_size_ 542 and 100 wanted it starts at 442. No CRC-32 is checked
// here, and Next gives nothing afterwards.
std::span<const std::uint8_t> ZipEntryData::StoredTail(std::size_t count) {
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(count, place_.size));
  ended_ = true;
  if (read_ == place_.packed) {  // all of it in the first read
    return {in_ + in_size_ - wanted, wanted};
  }
  // out_ has room for one block, and a stored entry doesn't use it otherwise.
  if (wanted > kBlock) throw std::logic_error("a stored tail longer than a block");
  if (ReadAt(fd_, out_, wanted, data_start_ + place_.size - wanted) != wanted) {
    throw ArchiveError("is damaged (an entry is cut short)");
  }
  return {out_, wanted};
}

}  // namespace platform
