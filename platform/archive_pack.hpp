#pragma once
// A pack that is an archive (ZIP, LHA/LZH, 7z, RAR, tar and its compressed forms, cpio, ISO
// 9660, CAB), read through libarchive. Listing reads the headers only; an entry's data is
// read when it is extracted. Only regular files and folders count, under the last
// component of their names: absolute names, "..", links and devices can't reach anything
// outside the archive. The pack is the archive's root, or its one top folder when the root holds that
// folder and nothing else.
//
// The work of reading is bounded and can be broken off. Every byte decompressed counts
// against the pack's work budget: the data read out, and the data of the entries passed
// over on the way to a later header, which a compressed stream (tar.gz, tar.bz2, ...) or a
// compressing format (7z, RAR, CAB) must decompress to get past. Where the format passes
// over an entry by seeking (ZIP, and tar, cpio, ISO 9660 and LHA in a file of their own)
// that costs nothing and counts nothing. Between its steps (a header, a block of data of
// at most 64 KiB or so) the reader asks the break check (platform/break_check.hpp), so a
// Ctrl-Break ends even a pass over a huge entry at once.

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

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
  std::string name;         // the last component, as the archive spells it
  std::uint64_t size = 0;   // as declared
  std::size_t header = 0;   // its place among the archive's headers
  bool directory = false;   // a folder (listed, never read)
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
                 std::uint64_t entry_limit, std::uint64_t total_limit,
                 const TailSink& take) const;
  // Bytes read from the archive file so far (for figures and tests).
  std::uint64_t BytesRead() const { return bytes_read_; }
  // Bytes decompressed so far, as counted against the work budget.
  std::uint64_t WorkDone() const { return work_done_; }

 private:
  struct Reader;
  void List();

  std::string path_;
  int fd_ = -1;
  std::vector<ArchiveEntry> entries_;
  std::uint64_t work_budget_ = kWorkBudget;
  mutable std::uint64_t bytes_read_ = 0;
  mutable std::uint64_t work_done_ = 0;
};

}  // namespace platform
