#pragma once
// A pack that is an archive (ZIP, LHA/LZH, 7z, RAR, tar and its compressed forms, cpio, ISO
// 9660, CAB), read through libarchive. Listing reads the headers only; an entry's data is
// read when it is extracted. Only regular files and folders count, under the last
// component of their names: absolute names, "..", links and devices can't reach anything
// outside the archive. The pack is the archive's root, or its one top folder when the root holds that
// folder and nothing else.

#include <cstdint>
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
