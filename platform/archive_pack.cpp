#include "platform/archive_pack.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/archive_listing.hpp"
#include "platform/archive_signature.hpp"
#include "platform/break_check.hpp"
#include "platform/libarchive_library.hpp"

namespace platform {
namespace {

constexpr std::size_t kBlock = 64 * 1024;

// The C library looks at /etc/localtime again on every local-time conversion while TZ is
// unset, and libarchive's readers convert each header's time: two file lookups a header,
// most of a long walk's time. Naming the same zone in TZ while libarchive works makes it
// one lookup. Held around every call into libarchive.
class LocalTimeZoneNamed {
 public:
  LocalTimeZoneNamed() : named_(std::getenv("TZ") == nullptr) {
    if (named_) ::setenv("TZ", ":/etc/localtime", 0);
  }
  ~LocalTimeZoneNamed() {
    if (named_) ::unsetenv("TZ");
  }
  LocalTimeZoneNamed(const LocalTimeZoneNamed&) = delete;
  LocalTimeZoneNamed& operator=(const LocalTimeZoneNamed&) = delete;

 private:
  bool named_;
};

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

ArchiveListing::Type TypeOfZipMember(const ZipMember& member) {
  switch (member.type) {
    case ZipMember::Type::kFile:
      return ArchiveListing::Type::kFile;
    case ZipMember::Type::kFolder:
      return ArchiveListing::Type::kFolder;
    case ZipMember::Type::kOther:
      break;
  }
  return ArchiveListing::Type::kOther;
}

}  // namespace

// A block of an entry's data; `offset` is where it starts in the entry (after a hole of
// a sparse entry, later than the end of the block before).
struct ArchivePack::Block {
  const void* data = nullptr;
  std::size_t size = 0;
  std::int64_t offset = 0;
};

// One pass of libarchive over the archive through its own callbacks on the open file:
// reads by pread at its own offset, and seeks, so that formats with a directory at the
// end find an entry without reading the data before it. Next and ReadBlock are the only
// ways to the archive's headers and data: they count the work in Count, so that every
// pass is bounded, whatever it reads.
struct ArchivePack::Reader {
  explicit Reader(const ArchivePack& pack)
      : pack_(pack),
        api(Libarchive()),
        owner_(api.read_new(), api.read_free),
        handle(owner_.get()) {
    if (handle == nullptr) throw ArchiveError("out of memory");
    for (auto* support :
         {api.read_support_format_zip_seekable, api.read_support_format_lha,
          api.read_support_format_7zip, api.read_support_format_rar, api.read_support_format_rar5,
          api.read_support_format_tar, api.read_support_format_cpio,
          api.read_support_format_iso9660, api.read_support_format_cab}) {
      support(handle);
    }
    for (auto* support :
         {api.read_support_filter_gzip, api.read_support_filter_bzip2, api.read_support_filter_xz,
          api.read_support_filter_lzma, api.read_support_filter_zstd, api.read_support_filter_lz4,
          api.read_support_filter_compress}) {
      support(handle);
    }
    api.read_set_read_callback(handle, &Reader::OnRead);
    api.read_set_seek_callback(handle, &Reader::OnSeek);
    api.read_set_skip_callback(handle, &Reader::OnSkip);
    api.read_set_callback_data(handle, this);
    if (api.read_open1(handle) != ARCHIVE_OK) Fail("");
    compressed_stream_ = api.filter_code(handle, 0) != ARCHIVE_FILTER_NONE;
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  [[noreturn]] void Fail(std::string_view doing) const {
    const char* text = api.error_string(handle);
    std::string message = "is damaged or no archive";
    if (!doing.empty()) message += " (" + std::string(doing) + ")";
    if (text != nullptr) message += ": " + std::string(text);
    throw ArchiveError(message);
  }

  // The next header; false at the end. The rest of the entry before is passed over first.
  bool Next(archive_entry*& entry) {
    PassOverEntry();
    const int result = api.read_next_header(handle, &entry);
    if (result == ARCHIVE_EOF) return false;
    if (result != ARCHIVE_OK && result != ARCHIVE_WARN) Fail("reading the list");
    ++headers_;
    in_entry_ = true;
    touched_ = false;
    Count(0);
    return true;
  }

  // The next block of the current entry's data; false at its end.
  bool ReadBlock(Block& block, std::string_view name) {
    touched_ = true;
    la_int64_t offset = 0;
    const int result = api.read_data_block(handle, &block.data, &block.size, &offset);
    block.offset = offset;
    if (result == ARCHIVE_EOF) {
      in_entry_ = false;
      return false;
    }
    if (result != ARCHIVE_OK && result != ARCHIVE_WARN) Fail(name);
    Count(block.size);
    return true;
  }

  // The place among the headers of the one the pass stands at, and whether its data is
  // still all there to read.
  bool StandsBefore(std::size_t header) const {
    return headers_ < header + 1 || (headers_ == header + 1 && !touched_);
  }

  // Gets past what is left of the current entry's data. Left to libarchive, the skip
  // decompresses that data in one call that nothing can count or break off, unless the
  // format seeks over it; so the data is read here, block by block, and counted.
  void PassOverEntry() {
    if (!in_entry_) return;
    in_entry_ = false;
    if (SkipSeeks()) return;
    const void* data = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
      const int result = api.read_data_block(handle, &data, &size, &offset);
      if (result == ARCHIVE_EOF) return;
      if (result == ARCHIVE_FATAL) Fail("reading the list");
      // An entry that can't be read (a method the library lacks) is left to the format,
      // which goes on to the next header as it would have without this pass.
      if (result == ARCHIVE_FAILED) return;
      Count(size);
    }
  }

  // Whether the format gets past an entry's data by seeking in the file: the archive is
  // not inside a compressed stream, and it is one of the formats that know where the next
  // header lies (ZIP from its directory, the others from the stored size of the data).
  // 7z, RAR and CAB may keep entries in one compressed run (solid archives), where getting
  // past an entry means decompressing it.
  bool SkipSeeks() const {
    if (compressed_stream_) return false;
    switch (api.format(handle) & ARCHIVE_FORMAT_BASE_MASK) {
      case ARCHIVE_FORMAT_ZIP:
      case ARCHIVE_FORMAT_TAR:
      case ARCHIVE_FORMAT_CPIO:
      case ARCHIVE_FORMAT_ISO9660:
      case ARCHIVE_FORMAT_LHA:
        return true;
      default:
        return false;
    }
  }

  // One step of the pass: the larger of the entry bytes it gave and, inside a compressed
  // stream, how far that stream was decompressed meanwhile (headers and padding included).
  void Count(std::uint64_t entry_bytes) {
    std::uint64_t step = entry_bytes;
    if (compressed_stream_) {
      const auto stream = static_cast<std::uint64_t>(api.filter_bytes(handle, 0));
      if (stream > stream_counted_) {
        step = std::max(step, stream - stream_counted_);
        stream_counted_ = stream;
      }
    }
    pack_.Count(step);
  }

  static la_ssize_t OnRead(archive*, void* data, const void** block) {
    auto* self = static_cast<Reader*>(data);
    ssize_t n;
    do {
      n = ::pread(self->pack_.fd_, self->buffer_.data(), self->buffer_.size(), self->offset_);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return -1;
    self->offset_ += n;
    self->pack_.bytes_read_ += static_cast<std::uint64_t>(n);
    *block = self->buffer_.data();
    return n;
  }
  static la_int64_t OnSeek(archive*, void* data, la_int64_t offset, int whence) {
    auto* self = static_cast<Reader*>(data);
    la_int64_t base = 0;
    if (whence == SEEK_CUR) base = self->offset_;
    if (whence == SEEK_END) base = static_cast<la_int64_t>(self->pack_.file_size_);
    const la_int64_t target = base + offset;
    if (target < 0) return ARCHIVE_FATAL;
    self->offset_ = target;
    return target;
  }
  static la_int64_t OnSkip(archive*, void* data, la_int64_t request) {
    auto* self = static_cast<Reader*>(data);
    self->offset_ += request;
    return request;
  }

  const ArchivePack& pack_;
  const LibarchiveApi& api;
  // Freed however the reader ends, a failed open included.
  std::unique_ptr<archive, int (*)(archive*)> owner_;
  archive* handle;
  la_int64_t offset_ = 0;
  bool compressed_stream_ = false;    // the archive inside gzip, bzip2, xz, ...
  bool in_entry_ = false;             // a header was read and its data not to the end
  bool touched_ = false;              // some of the current entry's data was read
  std::size_t headers_ = 0;           // headers read so far
  std::uint64_t stream_counted_ = 0;  // how far the compressed stream was counted
  std::array<char, kBlock> buffer_{};
};

ArchivePack::ArchivePack(const std::string& path, std::uint64_t work_budget)
    : path_(path), work_budget_(work_budget) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) throw ArchiveError(std::string("can't be read: ") + std::strerror(errno));
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd_);
    throw ArchiveError("is neither a directory nor an archive file");
  }
  file_size_ = static_cast<std::uint64_t>(info.st_size);
  try {
    switch (ArchiveKindOf(fd_, file_size_)) {
      case ArchiveKind::kNone:
        throw ArchiveError("is damaged or no archive: not of a kind this program reads");
      case ArchiveKind::kZip:
        if (ListZip()) break;
        [[fallthrough]];
      case ArchiveKind::kLibarchive:
        ListWithLibarchive();
        break;
    }
  } catch (...) {
    ::close(fd_);
    throw;
  }
}

ArchivePack::~ArchivePack() {
  kept_.reset();
  ::close(fd_);
}

void ArchivePack::Count(std::uint64_t step) const {
  work_done_ += step;
  if (work_done_ > work_budget_) {
    throw ArchiveWorkSpent("needs more than the " + std::to_string(work_budget_ >> 20) +
                           " MiB a run may decompress (entries passed over count too)");
  }
  EndOnBreak();
}

bool ArchivePack::ListZip() {
  ArchiveListing listing(names_);
  std::vector<ZipKept> places;
  bool encrypted = false;
  const auto expect = [&](std::size_t headers) {
    listing.Expect(headers);
    places.reserve(headers);
  };
  const bool read = ReadZipDirectory(fd_, file_size_, expect, [&](const ZipMember& member) {
    encrypted = encrypted || member.encrypted;
    listing.Add(member.path, TypeOfZipMember(member), member.place.size, places.size());
    const ZipPlace& place = member.place;
    places.push_back({place.local_header, place.packed, place.crc, place.method});
    // The walk over a huge directory breaks off as a pass over data does.
    if (places.size() % 4096 == 0) Count(0);
  });
  if (!read) return false;
  if (encrypted) throw ArchiveError("is encrypted");
  Count(0);
  entries_ = listing.Entries();
  zip_places_ = std::move(places);
  zip_scratch_ = std::make_shared<ZipScratch>();
  zip_ = true;
  return true;
}

void ArchivePack::ListWithLibarchive() {
  const LocalTimeZoneNamed time_zone;
  ArchiveListing listing(names_);
  Reader reader(*this);
  const LibarchiveApi& api = reader.api;
  archive_entry* entry = nullptr;
  for (std::size_t header = 0; reader.Next(entry); ++header) {
    if (api.entry_is_encrypted(entry)) throw ArchiveError("is encrypted");
    const char* utf8 = api.entry_pathname_utf8(entry);
    const char* raw = utf8 != nullptr ? utf8 : api.entry_pathname(entry);
    const mode_t type = api.entry_filetype(entry);
    ArchiveListing::Type kind = ArchiveListing::Type::kOther;
    if (type == AE_IFDIR) kind = ArchiveListing::Type::kFolder;
    if (type == AE_IFREG && api.entry_hardlink(entry) == nullptr) {
      kind = ArchiveListing::Type::kFile;
    }
    const la_int64_t size = api.entry_size_is_set(entry) ? api.entry_size(entry) : 0;
    listing.Add(raw != nullptr ? raw : "", kind, static_cast<std::uint64_t>(size < 0 ? 0 : size),
                header);
  }
  if (api.read_has_encrypted_entries(reader.handle) > 0) throw ArchiveError("is encrypted");
  entries_ = listing.Entries();
}

ArchivePack::Reader& ArchivePack::ReaderAt(std::size_t header) const {
  if (!kept_ || !kept_->StandsBefore(header)) {
    kept_.reset();
    kept_ = std::make_unique<Reader>(*this);
  }
  archive_entry* entry = nullptr;
  while (kept_->headers_ < header + 1) {
    if (!kept_->Next(entry)) throw ArchiveError("is damaged: an entry went missing");
  }
  return *kept_;
}

ZipPlace ArchivePack::ZipPlaceOf(const ArchiveEntry& entry) const {
  const ZipKept& kept = zip_places_.at(entry.header);
  return {kept.local_header, kept.packed, entry.size, kept.crc, kept.method};
}

void ArchivePack::StreamEntry(const ArchiveEntry& entry, const BlockSink& take,
                              bool checked) const {
  const std::size_t header = entry.header;
  const std::string_view name = entry.name;
  if (zip_) {
    Count(0);
    ZipEntryData data(fd_, file_size_, ZipPlaceOf(entry), *zip_scratch_);
    if (!checked) data.LeaveUnchecked();
    std::int64_t offset = 0;
    for (;;) {
      const std::span<const std::uint8_t> bytes = data.Next();
      Count(bytes.size());
      if (bytes.empty() || !take({bytes.data(), bytes.size(), offset})) return;
      offset += static_cast<std::int64_t>(bytes.size());
    }
  }
  const LocalTimeZoneNamed time_zone;
  try {
    Reader& reader = ReaderAt(header);
    Block block;
    while (reader.ReadBlock(block, name)) {
      if (!take(block)) return;
    }
  } catch (...) {
    // A pass broken off in the middle of a step is of no further use.
    kept_.reset();
    throw;
  }
}

std::uint64_t ArchivePack::Extract(const ArchiveEntry& wanted, int out_fd,
                                   std::uint64_t limit) const {
  std::uint64_t written = 0;
  StreamEntry(wanted, [&](const Block& block) {
    // Sparse entries give holes as offsets: the data written stays what was read, and a
    // hole counts against the limit as the bytes it stands for.
    const auto end = static_cast<std::uint64_t>(block.offset) + block.size;
    if (end > limit) throw ArchiveError("'" + wanted.name + "' is larger than the limit");
    if (static_cast<std::uint64_t>(block.offset) != written &&
        ::lseek(out_fd, block.offset, SEEK_SET) < 0) {
      throw ArchiveError(std::string("can't write: ") + std::strerror(errno));
    }
    if (!WriteAll(out_fd, block.data, block.size)) {
      throw ArchiveError(std::string("can't write '") + wanted.name + "': " + std::strerror(errno));
    }
    written = end;
    return true;
  });
  return written;
}

namespace {

// The last `size` bytes of a stream, kept as its blocks go by.
class StreamTail {
 public:
  explicit StreamTail(std::size_t size) : size_(size) {}
  void Add(const std::uint8_t* bytes, std::size_t count) {
    if (count >= size_) {
      kept_.assign(bytes + (count - size_), bytes + count);
      return;
    }
    kept_.insert(kept_.end(), bytes, bytes + count);
    if (kept_.size() > size_) {
      kept_.erase(kept_.begin(), kept_.end() - static_cast<std::ptrdiff_t>(size_));
    }
  }
  // A hole of a sparse entry: zeros, as its data reads.
  void AddZeros(std::uint64_t count) {
    const std::vector<std::uint8_t> zeros(
        static_cast<std::size_t>(std::min<std::uint64_t>(count, size_)));
    Add(zeros.data(), zeros.size());
  }
  std::span<const std::uint8_t> Bytes() const { return kept_; }

 private:
  std::size_t size_;
  std::vector<std::uint8_t> kept_;
};

}  // namespace

std::vector<std::uint8_t> ArchivePack::ReadHead(const ArchiveEntry& wanted,
                                                std::size_t max_bytes) const {
  std::vector<std::uint8_t> head;
  if (max_bytes == 0) return head;
  StreamEntry(wanted, [&](const Block& block) {
    const auto at = static_cast<std::uint64_t>(block.offset);
    if (at > head.size()) {
      head.resize(static_cast<std::size_t>(std::min<std::uint64_t>(at, max_bytes)));
    }
    const std::size_t room = max_bytes - head.size();
    const auto* bytes = static_cast<const std::uint8_t*>(block.data);
    head.insert(head.end(), bytes, bytes + std::min(block.size, room));
    return head.size() < max_bytes;
  });
  return head;
}

void ArchivePack::ReadTails(std::span<const std::size_t> wanted, std::size_t tail_size,
                            std::uint64_t entry_limit, std::uint64_t total_limit,
                            const TailSink& take) const {
  // The wanted entries by their places among the headers, in the archive's order.
  std::vector<std::pair<std::size_t, std::size_t>> by_header;
  for (const std::size_t place : wanted) {
    if (place < entries_.size() && !entries_[place].directory &&
        entries_[place].size <= entry_limit) {
      by_header.emplace_back(entries_[place].header, place);
    }
  }
  std::sort(by_header.begin(), by_header.end());
  std::uint64_t streamed = 0;
  try {
    for (auto next = by_header.begin(); next != by_header.end();) {
      const std::size_t header = next->first;
      StreamTail tail(tail_size);
      bool whole = true;
      const ArchiveEntry& entry = entries_[next->second];
      if (zip_ && zip_places_.at(header).method == 0) {
        // A stored entry's tail is read in place, its size known from the directory.
        Count(0);
        ZipEntryData data(fd_, file_size_, ZipPlaceOf(entry), *zip_scratch_);
        const std::span<const std::uint8_t> bytes = data.StoredTail(tail_size);
        Count(bytes.size());
        streamed += bytes.size();
        whole = streamed <= total_limit;
        tail.Add(bytes.data(), bytes.size());
      } else {
        std::uint64_t length = 0;
        StreamEntry(
            entry,
            [&](const Block& block) {
              const auto at = static_cast<std::uint64_t>(block.offset);
              if (at > length) tail.AddZeros(at - length);
              streamed += block.size;
              length = std::max(length, at + block.size);
              if (length > entry_limit || streamed > total_limit) {
                whole = false;
                return false;
              }
              tail.Add(static_cast<const std::uint8_t*>(block.data), block.size);
              return true;
            },
            /*checked=*/false);
      }
      if (streamed > total_limit) return;
      // Every wanted entry under this header (an archive may list one twice).
      for (; next != by_header.end() && next->first == header; ++next) {
        if (whole) take(next->second, tail.Bytes());
      }
    }
  } catch (const ArchiveError&) {
    // Damage, or the run's work budget spent: the entries not reached get nothing.
  }
}

}  // namespace platform
