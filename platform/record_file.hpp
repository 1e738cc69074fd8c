#pragma once
// The run time's files of fixed-size records (a record size of 1 makes a file of bytes).
// Counts are in records; the position only moves forward.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos_file.hpp"

namespace platform {

class RecordFile {
 public:
  explicit RecordFile(std::size_t record_size = 1) : record_size_(record_size) {}

  void Assign(const DosDirectory& dir, std::string_view dos_name);
  void Reset(FileAccess access = FileAccess::kReadOnly);  // open an existing file
  void Rewrite();                                         // create anew, empty
  void Close();
  bool IsOpen() const { return file_.IsOpen(); }
  std::size_t RecordSize() const { return record_size_; }

  // Reads up to `out.size() / RecordSize()` whole records; returns the records read.
  std::size_t BlockRead(std::span<std::uint8_t> out);
  // Reads exactly one record; a short read is error 100.
  void ReadRecord(std::span<std::uint8_t> record);
  // Writes whole records; a partial write is error 101.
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
