#pragma once
// A pack that is an archive (ZIP, LHA/LZH, 7z, RAR, tar and its compressed forms, cpio, ISO
// 9660, CAB), read through libarchive. Listing reads the headers only; an entry's data is
// read when it is extracted. Only regular files and folders count, under the last
// component of their names: absolute names, "..", links and devices can't reach anything
// outside the archive. The pack is the archive's root, or its one top folder when the root holds that
// folder and nothing else.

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

struct ArchiveEntry {
  std::string name;         // the last component, as the archive spells it
  std::uint64_t size = 0;   // as declared
  std::size_t header = 0;   // its place among the archive's headers
  bool directory = false;   // a folder (listed, never read)
};

class ArchivePack {
 public:
  // Opens and lists `path`. ArchiveError when it is no archive, damaged or encrypted.
  explicit ArchivePack(const std::string& path);
  ~ArchivePack();
  ArchivePack(const ArchivePack&) = delete;
  ArchivePack& operator=(const ArchivePack&) = delete;

  const std::vector<ArchiveEntry>& Entries() const { return entries_; }
  // Writes the data of `entry` to the open file `out_fd`; ArchiveError when the data is
  // damaged or longer than `limit` bytes (nothing more than limit + one block is written).
  // Returns the bytes written.
  std::uint64_t Extract(const ArchiveEntry& entry, int out_fd, std::uint64_t limit) const;
  // The first `max_bytes` bytes of the data of `entry` (all of it when shorter).
  // ArchiveError when the data is damaged.
  std::vector<std::uint8_t> ReadHead(const ArchiveEntry& entry, std::size_t max_bytes) const;
  // One pass over the archive: the data of each entry in `wanted` (places in Entries())
  // streamed to its end, not kept, and its last `tail_size` bytes (all of it when shorter)
  // handed to `take` with the entry's place. An entry declared or found longer than
  // `entry_limit` gets nothing, nor does any once `total_limit` bytes have been streamed;
  // a damaged entry gets nothing, and damage that leaves the archive unreadable ends the
  // pass. Never an ArchiveError.
  using TailSink = std::function<void(std::size_t place, std::span<const std::uint8_t> tail)>;
  void ReadTails(std::span<const std::size_t> wanted, std::size_t tail_size,
                 std::uint64_t entry_limit, std::uint64_t total_limit,
                 const TailSink& take) const;
  // Bytes read from the archive file so far (for figures and tests).
  std::uint64_t BytesRead() const { return bytes_read_; }

 private:
  struct Reader;
  void List();

  std::string path_;
  int fd_ = -1;
  std::vector<ArchiveEntry> entries_;
  mutable std::uint64_t bytes_read_ = 0;
};

}  // namespace platform
