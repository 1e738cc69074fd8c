#include "platform/archive_pack.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include "platform/break_check.hpp"

namespace platform {
namespace {

constexpr std::size_t kBlock = 64 * 1024;

// The components of an entry's path that name something: no empty ones, "." or "..".
std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (!part.empty() && part != "." && part != "..") parts.push_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

const char* PathOf(archive_entry* entry) {
  const char* utf8 = archive_entry_pathname_utf8(entry);
  return utf8 != nullptr ? utf8 : archive_entry_pathname(entry);
}

// The C library looks at /etc/localtime again on every local-time conversion while TZ is
// unset, and the readers convert each entry's DOS time: two file lookups an entry, most
// of a long listing's time. Naming the same zone in TZ while listing makes it one lookup.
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

}  // namespace

// One pass over the archive through its own callbacks on the open file: reads by pread at
// its own offset, and seeks, so that formats with a directory at the end (ZIP) find an
// entry without reading the data before it. Next and ReadBlock are the only ways to the
// archive's headers and data: they count the work and ask the break check, in Count, so
// that every pass is bounded, whatever it reads.
struct ArchivePack::Reader {
  // A block of an entry's data; `offset` is where it starts in the entry (after a hole of
  // a sparse entry, later than the end of the block before).
  struct Block {
    const void* data = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
  };

  explicit Reader(const ArchivePack& pack)
      : pack_(pack), owner_(archive_read_new(), &archive_read_free), handle(owner_.get()) {
    if (handle == nullptr) throw ArchiveError("out of memory");
    for (auto* support : {archive_read_support_format_zip_seekable, archive_read_support_format_lha,
                          archive_read_support_format_7zip, archive_read_support_format_rar,
                          archive_read_support_format_rar5, archive_read_support_format_tar,
                          archive_read_support_format_cpio, archive_read_support_format_iso9660,
                          archive_read_support_format_cab}) {
      support(handle);
    }
    for (auto* support : {archive_read_support_filter_gzip, archive_read_support_filter_bzip2,
                          archive_read_support_filter_xz, archive_read_support_filter_lzma,
                          archive_read_support_filter_zstd, archive_read_support_filter_lz4,
                          archive_read_support_filter_compress}) {
      support(handle);
    }
    archive_read_set_read_callback(handle, &Reader::OnRead);
    archive_read_set_seek_callback(handle, &Reader::OnSeek);
    archive_read_set_skip_callback(handle, &Reader::OnSkip);
    archive_read_set_callback_data(handle, this);
    if (archive_read_open1(handle) != ARCHIVE_OK) Fail("");
    compressed_stream_ = archive_filter_code(handle, 0) != ARCHIVE_FILTER_NONE;
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  [[noreturn]] void Fail(std::string_view doing) const {
    const char* text = archive_error_string(handle);
    std::string message = "is damaged or no archive";
    if (!doing.empty()) message += " (" + std::string(doing) + ")";
    if (text != nullptr) message += ": " + std::string(text);
    throw ArchiveError(message);
  }

  // The next header; false at the end. The rest of the entry before is passed over first.
  bool Next(archive_entry*& entry) {
    PassOverEntry();
    const int result = archive_read_next_header(handle, &entry);
    if (result == ARCHIVE_EOF) return false;
    if (result != ARCHIVE_OK && result != ARCHIVE_WARN) Fail("reading the list");
    in_entry_ = true;
    Count(0);
    return true;
  }

  // The next block of the current entry's data; false at its end.
  bool ReadBlock(Block& block, std::string_view name) {
    const int result = archive_read_data_block(handle, &block.data, &block.size, &block.offset);
    if (result == ARCHIVE_EOF) {
      in_entry_ = false;
      return false;
    }
    if (result != ARCHIVE_OK && result != ARCHIVE_WARN) Fail(name);
    Count(block.size);
    return true;
  }

  // Gets past what is left of the current entry's data. Left to libarchive, the skip
  // decompresses that data in one call that nothing can count or break off, unless the
  // format seeks over it; so the data is read here, block by block, and counted.
  void PassOverEntry() {
    if (!in_entry_) return;
    in_entry_ = false;
    if (SkipSeeks()) return;
    Block block;
    for (;;) {
      const int result =
          archive_read_data_block(handle, &block.data, &block.size, &block.offset);
      if (result == ARCHIVE_EOF) return;
      if (result == ARCHIVE_FATAL) Fail("reading the list");
      // An entry that can't be read (a method the library lacks) is left to the format,
      // which goes on to the next header as it would have without this pass.
      if (result == ARCHIVE_FAILED) return;
      Count(block.size);
    }
  }

  // Whether the format gets past an entry's data by seeking in the file: the archive is
  // not inside a compressed stream, and it is one of the formats that know where the next
  // header lies (ZIP from its directory, the others from the stored size of the data).
  // 7z, RAR and CAB may keep entries in one compressed run (solid archives), where getting
  // past an entry means decompressing it.
  bool SkipSeeks() const {
    if (compressed_stream_) return false;
    switch (archive_format(handle) & ARCHIVE_FORMAT_BASE_MASK) {
      case ARCHIVE_FORMAT_ZIP:
      case ARCHIVE_FORMAT_TAR:
      case ARCHIVE_FORMAT_CPIO:
      case ARCHIVE_FORMAT_ISO9660:
      case ARCHIVE_FORMAT_LHA: return true;
      default: return false;
    }
  }

  // Counts one step of the pass against the work budget, then asks the break check. The
  // step's work is the larger of the entry bytes it gave and, inside a compressed stream,
  // how far that stream was decompressed meanwhile (headers and padding included).
  void Count(std::uint64_t entry_bytes) {
    std::uint64_t step = entry_bytes;
    if (compressed_stream_) {
      const auto stream = static_cast<std::uint64_t>(archive_filter_bytes(handle, 0));
      if (stream > stream_counted_) {
        step = std::max(step, stream - stream_counted_);
        stream_counted_ = stream;
      }
    }
    pack_.work_done_ += step;
    if (pack_.work_done_ > pack_.work_budget_) {
      throw ArchiveWorkSpent("needs more than the " + std::to_string(pack_.work_budget_ >> 20) +
                             " MiB a run may decompress (entries passed over count too)");
    }
    EndOnBreak();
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
    struct stat info {};
    if (::fstat(self->pack_.fd_, &info) != 0) return ARCHIVE_FATAL;
    la_int64_t base = 0;
    if (whence == SEEK_CUR) base = self->offset_;
    if (whence == SEEK_END) base = info.st_size;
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
  // Freed however the reader ends, a failed open included.
  std::unique_ptr<archive, int (*)(archive*)> owner_;
  archive* handle;
  la_int64_t offset_ = 0;
  bool compressed_stream_ = false;   // the archive inside gzip, bzip2, xz, ...
  bool in_entry_ = false;            // a header was read and its data not to the end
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
  try {
    List();
  } catch (...) {
    ::close(fd_);
    throw;
  }
}

ArchivePack::~ArchivePack() { ::close(fd_); }

void ArchivePack::List() {
  struct Listed {
    std::vector<std::string> parts;
    ArchiveEntry entry;
  };
  std::vector<Listed> files;
  // The folders at the two levels that may be the pack, named or implied by deeper names.
  std::vector<std::vector<std::string>> folders;
  std::set<std::vector<std::string>> folders_seen;
  const auto add_folder = [&](std::vector<std::string> parts) {
    if (folders_seen.insert(parts).second) folders.push_back(std::move(parts));
  };
  bool root_has_files = false;

  const LocalTimeZoneNamed time_zone;
  Reader reader(*this);
  archive_entry* entry = nullptr;
  for (std::size_t header = 0; reader.Next(entry); ++header) {
    if (archive_entry_is_encrypted(entry)) throw ArchiveError("is encrypted");
    const char* raw = PathOf(entry);
    const std::vector<std::string_view> views = Components(raw != nullptr ? raw : "");
    if (views.empty()) continue;
    const std::vector<std::string> parts(views.begin(), views.end());
    const mode_t type = archive_entry_filetype(entry);
    for (std::size_t depth = 1; depth < parts.size() && depth <= 2; ++depth) {
      add_folder({parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(depth)});
    }
    if (type == AE_IFDIR) {
      if (parts.size() <= 2) add_folder(parts);
      continue;
    }
    if (parts.size() == 1) root_has_files = true;
    if (type != AE_IFREG || archive_entry_hardlink(entry) != nullptr) continue;
    const la_int64_t size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
    files.push_back({parts, {parts.back(), static_cast<std::uint64_t>(size < 0 ? 0 : size),
                             header, false}});
  }
  if (archive_read_has_encrypted_entries(reader.handle) > 0) throw ArchiveError("is encrypted");

  // One top folder and nothing else at the root: its entries are the pack.
  std::vector<std::string> top;
  std::size_t root_folders = 0;
  for (const auto& folder : folders) {
    if (folder.size() == 1) {
      ++root_folders;
      top = folder;
    }
  }
  const bool one_top_folder = root_folders == 1 && !root_has_files;
  const std::size_t depth = one_top_folder ? 2 : 1;
  const auto inside = [&](const std::vector<std::string>& parts) {
    return parts.size() == depth && (!one_top_folder || parts.front() == top.front());
  };
  for (const auto& folder : folders) {
    if (inside(folder)) entries_.push_back({folder.back(), 0, 0, true});
  }
  for (Listed& listed : files) {
    if (inside(listed.parts)) entries_.push_back(std::move(listed.entry));
  }
}

std::uint64_t ArchivePack::Extract(const ArchiveEntry& wanted, int out_fd,
                                   std::uint64_t limit) const {
  Reader reader(*this);
  archive_entry* entry = nullptr;
  for (std::size_t header = 0;; ++header) {
    if (!reader.Next(entry)) throw ArchiveError("is damaged: an entry went missing");
    if (header == wanted.header) break;
  }
  std::uint64_t written = 0;
  Reader::Block block;
  while (reader.ReadBlock(block, wanted.name)) {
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
  }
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
  Reader reader(*this);
  archive_entry* entry = nullptr;
  for (std::size_t header = 0;; ++header) {
    if (!reader.Next(entry)) throw ArchiveError("is damaged: an entry went missing");
    if (header == wanted.header) break;
  }
  std::vector<std::uint8_t> head;
  Reader::Block block;
  while (head.size() < max_bytes && reader.ReadBlock(block, wanted.name)) {
    const auto at = static_cast<std::uint64_t>(block.offset);
    if (at > head.size()) {
      head.resize(static_cast<std::size_t>(std::min<std::uint64_t>(at, max_bytes)));
    }
    const std::size_t room = max_bytes - head.size();
    const auto* bytes = static_cast<const std::uint8_t*>(block.data);
    head.insert(head.end(), bytes, bytes + std::min(block.size, room));
  }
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
  if (by_header.empty()) return;
  std::uint64_t streamed = 0;
  try {
    Reader reader(*this);
    archive_entry* entry = nullptr;
    auto next = by_header.begin();
    for (std::size_t header = 0; next != by_header.end() && reader.Next(entry); ++header) {
      if (header != next->first) continue;
      StreamTail tail(tail_size);
      std::uint64_t length = 0;
      bool whole = true;
      Reader::Block block;
      while (reader.ReadBlock(block, entries_[next->second].name)) {
        const auto at = static_cast<std::uint64_t>(block.offset);
        if (at > length) tail.AddZeros(at - length);
        streamed += block.size;
        length = std::max(length, at + block.size);
        if (length > entry_limit || streamed > total_limit) {
          whole = false;
          break;
        }
        tail.Add(static_cast<const std::uint8_t*>(block.data), block.size);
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
