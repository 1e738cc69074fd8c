#include "platform/record_file.hpp"

#include <algorithm>
#include <stdexcept>

#include "platform/program_end.hpp"

namespace platform {

void RecordFile::Assign(const DosDirectory& dir, std::string_view dos_name) {
  if (IsOpen()) Close();
  dir_ = &dir;
  name_ = std::string(dos_name);
}

void RecordFile::Reset(FileAccess access) {
  if (dir_ == nullptr) RaiseRunTimeError(error::kFileNotAssigned);
  if (IsOpen()) Close();
  file_.Open(*dir_, name_, access);
}

void RecordFile::Rewrite() {
  if (dir_ == nullptr) RaiseRunTimeError(error::kFileNotAssigned);
  if (IsOpen()) Close();
  file_.Create(*dir_, name_);
}

void RecordFile::Close() {
  RequireOpen();
  file_.Close();
}

void RecordFile::RequireOpen() const {
  if (!IsOpen()) RaiseRunTimeError(error::kFileNotOpen);
}

std::size_t RecordFile::BlockRead(std::span<std::uint8_t> out) {
  RequireOpen();
  // Only the whole records left are asked for, so that the position stays at a record's
  // start and a short last piece stays unread.
  const std::uint64_t size = file_.Size();
  const std::uint64_t position = file_.Position();
  const std::uint64_t records_left = size > position ? (size - position) / record_size_ : 0;
  const std::size_t records =
      static_cast<std::size_t>(std::min<std::uint64_t>(out.size() / record_size_, records_left));
  if (records == 0) return 0;
  return file_.Read(out.first(records * record_size_)) / record_size_;
}

void RecordFile::ReadRecord(std::span<std::uint8_t> record) {
  if (record.size() < record_size_) throw std::invalid_argument("record buffer too small");
  if (BlockRead(record.first(record_size_)) != 1) RaiseRunTimeError(error::kDiskRead);
}

void RecordFile::BlockWrite(std::span<const std::uint8_t> records) {
  RequireOpen();
  if (records.size() % record_size_ != 0) {
    throw std::invalid_argument("not a whole number of records");
  }
  file_.Write(records);
}

std::uint64_t RecordFile::SizeInBytes() const {
  RequireOpen();
  return file_.Size();
}

bool RecordFile::Eof() const {
  RequireOpen();
  const std::uint64_t size = file_.Size();
  const std::uint64_t position = file_.Position();
  return size <= position || size - position < record_size_;
}

}  // namespace platform
