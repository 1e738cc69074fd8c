#pragma once
// One open DOS file handle, owned: closed when the object goes. The building block of the
// run time's text files and files of records. Only regular files open: a directory, a
// pipe or a device in the place of a name is refused with error 5, so that no open waits
// on a pipe. Files are opened relative to their directory's open descriptor. Writing never
// goes through a symbolic link: a create, an open for writing and an open for appending
// refuse a name that is a link with error 5; reading follows links, except in the private
// layer, whose files are never reached through one.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos_directory.hpp"

namespace platform {

enum class FileAccess : std::uint8_t { kReadOnly, kWriteOnly, kReadWrite };

class DosFile {
 public:
  DosFile() = default;
  ~DosFile();
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;

  // Opens an existing file at its start (error 2 when missing, 5 when refused). An open
  // file is closed first.
  void Open(const DosDirectory& dir, std::string_view dos_name, FileAccess access);
  // Creates the file, or cuts an existing one to length 0. Never follows a symbolic link:
  // a name that is a link fails with error 5 and nothing is written through it. The file
  // is open for reading and writing.
  void Create(const DosDirectory& dir, std::string_view dos_name);
  // Opens an existing file for writing at its end.
  void OpenForAppend(const DosDirectory& dir, std::string_view dos_name);
  // Error 103 when not open.
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // The look of the piece opened for reading, as its directory knows it (a pack entry's);
  // none for a file opened for writing.
  PieceLook Look() const { return look_; }

  // Reads up to out.size() bytes; fewer only at the end of the file. Error 103 when not
  // open, 104 when open for writing only, else a failure is error 100 (or its DOS number).
  std::size_t Read(std::span<std::uint8_t> out);
  // Writes all bytes; a partial write (a full disk) is error 101; 105 when open for
  // reading only.
  void Write(std::span<const std::uint8_t> bytes);
  std::uint64_t Size() const;
  std::uint64_t Position() const { return position_; }
  // Moves the position to the start of the file.
  void Rewind();
  // Forces the written data to the disk.
  void Sync();

 private:
  // Opens `entry` (relative to its directory's descriptor) with `flags`; `create_mode`
  // for a file that O_CREAT makes.
  void OpenEntry(const HostEntry& entry, int flags, unsigned create_mode, FileAccess access);
  void RequireOpen() const;
  void CloseQuietly() noexcept;

  int fd_ = -1;
  FileAccess access_ = FileAccess::kReadOnly;
  std::uint64_t position_ = 0;
  PieceLook look_;
};

}  // namespace platform
