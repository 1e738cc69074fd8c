#pragma once
// A ZIP read through its central directory, as the format means it to be read: the list
// from the directory at the end, and an entry's data from its own place, without reading
// what lies before it. Entries stored or deflated are read here (zlib inflates); a ZIP
// with any other method, or that this reader can't make out, is left to libarchive.
// Nothing here counts work or asks the break check: the archive reader does, for each
// step it takes through this code (platform/archive_pack.cpp).

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct z_stream_s;  // zlib's inflater

namespace platform {

// Where an entry's data lies and how it is stored; all the reader keeps of an entry.
struct ZipPlace {
  std::uint64_t local_header = 0;  // the local header's offset in the file
  std::uint64_t packed = 0;        // the data's size in the file
  std::uint64_t size = 0;          // the data's size as read out
  std::uint32_t crc = 0;           // CRC-32 of the data read out
  std::uint16_t method = 0;        // 0 stored, 8 deflated
};

// One entry of the central directory, in the directory's order.
struct ZipMember {
  std::string_view path;  // as stored: UTF-8 (flagged, or the Unicode path field) or bytes
  enum class Type { kFile, kFolder, kOther } type = Type::kFile;
  bool encrypted = false;
  ZipPlace place;
};

// Whether the file ends with a ZIP end record (within the comment's reach of the end).
bool HasZipEndRecord(int fd, std::uint64_t size);

// Hands each member of the central directory to `take`, in the directory's order; false
// (and nothing more) when the file is no ZIP this reader takes: no end record, a
// directory out of the file's bounds or not where the end record says, a method other
// than stored and deflated. `take` may throw, which ends the walk.
// `expect` is told first how many members there are at most, as far as the end record
// and the directory's size agree.
using ZipMemberSink = std::function<void(const ZipMember& member)>;
bool ReadZipDirectory(int fd, std::uint64_t size, const std::function<void(std::size_t)>& expect,
                      const ZipMemberSink& take);

// What reading an entry needs beyond its place, kept from entry to entry by the reader of
// one archive: the buffers and zlib's inflater (its window alone is 32 KiB), so that
// reading a thousand small entries allocates and clears nothing a thousand times.
class ZipScratch {
 public:
  ZipScratch();
  ~ZipScratch();
  ZipScratch(const ZipScratch&) = delete;
  ZipScratch& operator=(const ZipScratch&) = delete;

 private:
  friend class ZipEntryData;
  std::unique_ptr<std::uint8_t[]> in_;   // the data as it lies in the file
  std::unique_ptr<std::uint8_t[]> out_;  // a block inflated, or a stored entry's tail
  std::unique_ptr<z_stream_s> inflater_;
  bool inflater_ready_ = false;
  bool in_use_ = false;
};

// The data of one entry, a block at a time (at most kBlock bytes), checked against its
// size and CRC-32 at its end. Throws ArchiveError with the reason when the data is
// damaged: cut short, longer than its directory says, or not what its CRC-32 says.
class ZipEntryData {
 public:
  static constexpr std::size_t kBlock = 64 * 1024;

  // `scratch` is this entry's alone while it is read.
  ZipEntryData(int fd, std::uint64_t file_size, const ZipPlace& place, ZipScratch& scratch);
  ~ZipEntryData();
  ZipEntryData(const ZipEntryData&) = delete;
  ZipEntryData& operator=(const ZipEntryData&) = delete;

  // The next block of the data; an empty span at its end.
  std::span<const std::uint8_t> Next();
  // From now on the data is not checked against its CRC-32 (its size still is): for a
  // pass that hands out only the data's last bytes, never the data itself.
  void LeaveUnchecked() { checked_ = false; }
  // For a stored entry only: its last `count` bytes (all when shorter), read in place
  // without what lies before them; not checked against the CRC.
  std::span<const std::uint8_t> StoredTail(std::size_t count);
  bool Stored() const { return place_.method == 0; }

 private:
  // More of the entry's data as it lies in the file into in_; false at its end.
  bool Fill();
  std::span<const std::uint8_t> Inflated();
  // The checks at the data's end: its size and CRC-32.
  void Finish();

  int fd_;
  ZipPlace place_;
  ZipScratch& scratch_;
  std::uint64_t data_start_ = 0;  // the data's offset in the file
  std::uint64_t read_ = 0;        // bytes of the stored data read from the file
  std::uint64_t given_ = 0;       // bytes of the entry's data given out
  std::uint32_t crc_ = 0;
  bool ended_ = false;
  bool checked_ = true;
  bool inflated_all_ = false;  // the deflated stream's end was reached
  std::uint8_t* in_;           // the data read from the file, in_used_ of it used
  std::size_t in_used_ = 0;
  std::size_t in_size_ = 0;
  std::uint8_t* out_;
  z_stream_s* inflater_ = nullptr;  // a deflated entry's
};

}  // namespace platform
