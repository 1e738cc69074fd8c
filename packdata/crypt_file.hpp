#pragma once
// The file object of the data files' cipher, and the encrypted layout: the 5-byte
// CryptMarker, the 256-byte substitution table T (plain byte b is stored as T[b]), then
// the substituted data.
//
// A CryptFile moves its bytes through a file buffer of its own (up to kFileBufferSize), as
// a run time's file does, so that a transcoding in 4096-byte blocks asks the system for
// large transfers; what is written reaches the file at the latest at Sync or Close.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/pc.hpp"
#include "platform/record_file.hpp"

namespace packdata {

inline constexpr std::array<std::uint8_t, 5> CryptMarker = {0x04, 0xC7, 0xB6, 0xB6, 0xC7};
inline constexpr std::size_t kHeaderSize = CryptMarker.size() + 256;  // 261
inline constexpr std::size_t kBlockSize = 4096;
// The buffer starts at kFirstFileBufferSize and grows to kFileBufferSize once a transfer
// fills it: the small data files of most packs take their buffers from the heap, where
// buffers of the full size are each mapped and unmapped by the system (two calls and a
// page fault or more, about 10 us a buffer, at every start).
inline constexpr std::size_t kFileBufferSize = 64 * kBlockSize;
inline constexpr std::size_t kFirstFileBufferSize = 16 * kBlockSize;

using CryptBlock = std::array<std::uint8_t, kBlockSize>;

// How CryptFile::Open opens its file, and what CryptFile::PrepareTable does; the values
// are those of the stored program, where any other value does nothing.
enum class CryptOpen : std::uint8_t { kRead = 0, kCreate = 1 };
enum class CryptTable : std::uint8_t { kMake = 0, kLoad = 1 };

class CryptFile {
 public:
  explicit CryptFile(platform::Pc& pc)
      // Left unzeroed, as make_unique_for_overwrite would leave it (which the web build's
      // C++ library lacks).
      : pc_(&pc), buffer_(new std::uint8_t[kFirstFileBufferSize]) {}
  CryptFile(const CryptFile&) = delete;
  CryptFile& operator=(const CryptFile&) = delete;

  // kRead: opens an existing file for reading (a failure stops the program with the name
  // and " not found!", exit code 1). kCreate: creates the file for writing, an existing one
  // cut to length 0. Any other mode binds the name and opens nothing. The table stays.
  void Open(std::string_view name, CryptOpen mode);
  void Close();
  // Writes out the file buffer and forces what was written to the disk.
  void Sync();
  // Reads up to 4096 bytes; fewer only at the end of the file.
  std::uint16_t ReadBlock(CryptBlock& buffer);
  // Writes the first `count` bytes (at most the whole buffer); a count of 0 writes nothing.
  void WriteBlock(const CryptBlock& buffer, std::uint16_t count);
  // kMake: a fresh table, written with the marker. kLoad: the stored marker and table
  // read and checked, the table's inverse kept (a stored value that occurs more than once:
  // the highest index wins; a value it lacks decrypts to 0). Other modes do nothing.
  void PrepareTable(CryptTable mode);
  // Each of the first `count` bytes b (at most the whole buffer) becomes table[b]; a count
  // of 0 or less does nothing.
  void Translate(CryptBlock& buffer, std::int16_t count) const;

  const std::array<std::uint8_t, 256>& Table() const { return table_; }

 private:
  void MakeTable();
  void LoadTable();
  // Through the file buffer: reads up to out.size() bytes (fewer only at the end of the
  // file); writes all of `bytes`.
  std::size_t ReadBytes(std::span<std::uint8_t> out);
  void WriteBytes(std::span<const std::uint8_t> bytes);
  void Flush();
  // After a transfer that filled the buffer (nothing left in it): the buffer at its full
  // size.
  void GrowAfterFullTransfer();
  // The room of the next transfer: the buffer, but never past the next multiple of
  // kFileBufferSize in the file, so that the transfers after the buffer grew stay aligned
  // as they were (a transfer across the page cache's large folios costs more).
  std::size_t TransferRoom() const {
    return std::min(buffer_size_,
                    kFileBufferSize - static_cast<std::size_t>(transferred_ % kFileBufferSize));
  }

  platform::Pc* pc_;
  platform::RecordFile file_{1};
  std::array<std::uint8_t, 256> table_{};
  // The object's buffer, grown at most once, left uninitialised (only bytes read or
  // written into it are ever used, and zeroing 256 KiB at every open costs more than a
  // small file's whole transcoding). Read: the bytes [buffer_start_, buffer_end_) are
  // still to be delivered. Write: the bytes [0, buffer_end_) are still to be written.
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t buffer_size_ = kFirstFileBufferSize;
  std::uint64_t transferred_ = 0;  // bytes read or written through the buffer since Open
  std::size_t buffer_start_ = 0;
  std::size_t buffer_end_ = 0;
  bool writing_ = false;  // opened with kCreate
};

// The block copy of both transcodings: reads blocks from `source`, translates them with
// `translator`'s table (the destination's when encrypting, the source's when decrypting)
// and writes them to `destination`, until the first block shorter than a whole one.
void BlockCopy(CryptFile& source, CryptFile& destination, const CryptFile& translator);

// The encrypted file `encrypted_name` of `source` to the plain file `plain_name` of
// `destination` (the two may work on different machines' directories); the source's
// header is read and checked before the destination is created.
void DecryptFile(CryptFile& source, std::string_view encrypted_name, CryptFile& destination,
                 std::string_view plain_name);
// The plain file to the encrypted one, created anew with a fresh table and forced to the
// disk before it is closed.
void EncryptFile(CryptFile& source, std::string_view plain_name, CryptFile& destination,
                 std::string_view encrypted_name);

// The whole encrypted layout of `plain` under `table` (plain byte b stored as table[b]; a
// permutation, as PrepareTable makes one): the marker, the table, the data. For writers
// that hold a small file in memory and have no machine to write it on.
std::vector<std::uint8_t> EncryptedLayout(std::span<const std::uint8_t> plain,
                                          const std::array<std::uint8_t, 256>& table);

// "ZARNE.DAT" to "ZARNE.TMP", then "ZARNE.TRN" to "ZARNE2.TMP"; each source's header is
// checked before its destination is created.
void DecryptDataFiles(platform::Pc& pc);
// The plain file `plain_name` to the encrypted file `encrypted_name` (created anew, with a
// fresh table), forced to the disk before it is closed.
void EncryptFile(platform::Pc& pc, std::string_view plain_name, std::string_view encrypted_name);
// The plain "ZARNE.DAT" to its encrypted form: encrypted into "ZARNE.TMP", which then
// takes the place of "ZARNE.DAT" in one step.
void EncryptDatabase(platform::Pc& pc);

}  // namespace packdata
