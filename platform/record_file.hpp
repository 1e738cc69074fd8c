#pragma once
// The run time's files of fixed-size records (a record size of 1 makes a file of bytes).
// Counts are in records; the position only moves forward, from one record's start to the
// next: a short last piece behind the whole records is never read.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos_file.hpp"

namespace platform {

class RecordFile {
 public:
  explicit RecordFile(std::size_t record_size = 1)
      : record_size_(record_size == 0 ? 1 : record_size) {}

  // Binds the file to a name in `dir` (an open file is closed first); opens nothing.
  // `dir` must outlive the binding.
  void Assign(const DosDirectory& dir, std::string_view dos_name);
  // Each of these closes an open file first; error 102 when never assigned.
  void Reset(FileAccess access = FileAccess::kReadOnly);  // open an existing file
  void Rewrite();  // create anew, empty, for reading and writing (see DosFile::Create)
  void Close();    // error 103 when not open
  bool IsOpen() const { return file_.IsOpen(); }
  std::size_t RecordSize() const { return record_size_; }

  // Reads up to `out.size() / RecordSize()` whole records; returns the records read. The
  // bytes of `out` behind them are left as they were.
  std::size_t BlockRead(std::span<std::uint8_t> out);
  // Reads exactly one record into the first RecordSize() bytes of `record` (which must
  // hold them); a short read is error 100.
  void ReadRecord(std::span<std::uint8_t> record);
  // Writes whole records (the size of `records` must be a multiple of RecordSize()); a
  // partial write is error 101.
  void BlockWrite(std::span<const std::uint8_t> records);

  std::uint64_t SizeInBytes() const;
  std::uint64_t PositionInBytes() const { return file_.Position(); }
  // True when no whole record is left to read.
  bool Eof() const;
  void Sync() { file_.Sync(); }

 private:
  void RequireOpen() const;
  std::size_t record_size_;
  const DosDirectory* dir_ = nullptr;
  std::string name_;
  DosFile file_;
};

}  // namespace platform
