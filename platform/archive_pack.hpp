#pragma once
// A pack that is an archive (ZIP, LHA/LZH, 7z, RAR, tar and its compressed forms, cpio, ISO
// 9660, CAB). A ZIP is read through its central directory (platform/zip_directory.hpp): an
// entry is opened in place, without reading what lies before it. Every other kind is read
// through libarchive (loaded only then, platform/libarchive_library.hpp), which gives the
// headers only in sequence: one pass is kept open and moved on from read-out to read-out,
// so that reading the entries in the archive's order decompresses the archive once, and
// only an entry before the pass's place starts a pass from the beginning again. The kind
// is told by the file's signature (platform/archive_signature.hpp).
//
// Listing reads the headers only; an entry's data is read when it is extracted. Only
// regular files and folders count, under the last component of their names: absolute
// names, "..", links and devices can't reach anything outside the archive. The pack is
// the archive's root, or its one top folder when the root holds that folder and nothing
// else (platform/archive_listing.hpp).
//
// The work of reading is bounded and can be broken off. Every byte decompressed counts
// against the pack's work budget: the data read out, and the data of the entries passed
// over on the way to a later header, which a compressed stream (tar.gz, tar.bz2, ...) or a
// compressing format (7z, RAR, CAB) must decompress to get past. Where the format passes
// over an entry by seeking (ZIP, and tar, cpio, ISO 9660 and LHA in a file of their own)
// that costs nothing and counts nothing. All of it is counted in one place (Count), and
// between its steps (a header, a block of data of at most 64 KiB or so) the reader asks
// the break check (platform/break_check.hpp), so a Ctrl-Break ends even a pass over a huge
// entry at once.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/entry_names.hpp"
#include "platform/zip_directory.hpp"

namespace platform {

// A failure of the archive, with the text for the user.
class ArchiveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The work budget is spent; every later pass over the archive fails the same way.
class ArchiveWorkSpent : public ArchiveError {
 public:
  using ArchiveError::ArchiveError;
};

struct ArchiveEntry {
  HostName name;             // the last component, as the archive spells it
  std::uint64_t size = 0;    // as declared
  std::uint32_t header = 0;  // its place among the archive's headers
  bool directory = false;    // a folder (listed, never read)
};

class ArchivePack {
 public:
  // Enough for a listing, one pass over every entry and one read-out pass over a pack
  // within the drive's read-out limits (1 GiB), with room to spare.
  static constexpr std::uint64_t kWorkBudget = 4ull << 30;  // 4 GiB decompressed

  // Opens and lists `path`, with `work_budget` bytes to decompress from now on. ArchiveError
  // when it is no archive, damaged or encrypted, ArchiveWorkSpent when the listing spends
  // the budget; a break asked for meanwhile ends the run (ProgramEnd).
  explicit ArchivePack(const std::string& path, std::uint64_t work_budget = kWorkBudget);
  ~ArchivePack();
  ArchivePack(const ArchivePack&) = delete;
  ArchivePack& operator=(const ArchivePack&) = delete;

  const std::vector<ArchiveEntry>& Entries() const { return entries_; }
  // Writes the data of `entry` to the open file `out_fd`; ArchiveError when the data is
  // damaged or longer than `limit` bytes (nothing more than limit + one block is written),
  // ArchiveWorkSpent when the budget runs out; a break ends the run (ProgramEnd).
  // Returns the bytes written.
  std::uint64_t Extract(const ArchiveEntry& entry, int out_fd, std::uint64_t limit) const;
  // The first `max_bytes` bytes of the data of `entry` (all of it when shorter).
  // ArchiveError when the data is damaged.
  std::vector<std::uint8_t> ReadHead(const ArchiveEntry& entry, std::size_t max_bytes) const;
  // One pass over the archive: the data of each entry in `wanted` (places in Entries())
  // streamed to its end, not kept, and its last `tail_size` bytes (all of it when shorter)
  // handed to `take` with the entry's place. An entry declared or found longer than
  // `entry_limit` gets nothing, nor does any once `total_limit` bytes have been streamed;
  // damage, or the run's work budget spent, ends the pass: the entries not reached get
  // nothing. Never an ArchiveError; a break ends the run (ProgramEnd).
  using TailSink = std::function<void(std::size_t place, std::span<const std::uint8_t> tail)>;
  void ReadTails(std::span<const std::size_t> wanted, std::size_t tail_size,
                 std::uint64_t entry_limit, std::uint64_t total_limit, const TailSink& take) const;
  // Bytes read from the archive file through libarchive so far (for figures and tests).
  std::uint64_t BytesRead() const { return bytes_read_; }
  // Whether the archive is read through libarchive (not a ZIP through its directory).
  bool ThroughLibarchive() const { return !zip_; }
  // Bytes decompressed so far, as counted against the work budget.
  std::uint64_t WorkDone() const { return work_done_; }

 private:
  struct Reader;
  struct Block;
  using BlockSink = std::function<bool(const Block& block)>;
  // A ZIP through its directory; false when it is to be left to libarchive.
  bool ListZip();
  void ListWithLibarchive();
  // Hands the data of `entry` to `take` block by block, until its end or until `take`
  // returns false. ArchiveError as Extract. `checked`: a ZIP's data against its CRC-32
  // (a pass that keeps only an entry's tail leaves that out).
  void StreamEntry(const ArchiveEntry& entry, const BlockSink& take, bool checked = true) const;
  // Where a ZIP's entry lies, for its reader.
  ZipPlace ZipPlaceOf(const ArchiveEntry& entry) const;
  // libarchive's pass standing at `header`, its data not read yet: the pass kept, moved
  // on, or a new one when the kept one is past it.
  Reader& ReaderAt(std::size_t header) const;
  // The one place where the work of reading is counted against the budget and the break
  // check is asked: every step of every reader comes here with the bytes it decompressed.
  void Count(std::uint64_t step) const;

  std::string path_;
  int fd_ = -1;
  std::uint64_t file_size_ = 0;
  std::vector<ArchiveEntry> entries_;
  NameArena names_;  // the entries' names
  // A ZIP read through its directory: where each header's data lies (its size is the
  // entry's).
  struct ZipKept {
    std::uint64_t local_header = 0;
    std::uint64_t packed = 0;
    std::uint32_t crc = 0;
    std::uint16_t method = 0;
  };
  bool zip_ = false;
  std::vector<ZipKept> zip_places_;
  std::shared_ptr<ZipScratch> zip_scratch_;  // shared: its deleter is made where zlib is
  mutable std::unique_ptr<Reader> kept_;     // libarchive's pass kept between read-outs
  std::uint64_t work_budget_ = kWorkBudget;
  mutable std::uint64_t bytes_read_ = 0;
  mutable std::uint64_t work_done_ = 0;
};

}  // namespace platform
