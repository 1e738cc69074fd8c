#pragma once
// The current directory as DOS sees it on a Linux file system. DOS names are code page
// 437 bytes in 8.3 form, any case. An existing entry is found case-insensitively; a new
// file is created under the name as given, its code page 437 bytes stored as UTF-8 (so the
// list file "ZARNE000.\xC2mp" appears as "ZARNE000.┬mp"). Every failure is a run-time error
// with its DOS number. A name holding '/', '\\' or byte 0, and the names "." and "..",
// name no file of this directory: such a name is never found and can't be created.
//
// A directory is either a host directory that is written directly (tools, tests), or the
// pack drive (PackDrive): the pack only read, and everything written going to the run's
// private layer, which is then the directory's Root().

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/program_end.hpp"

namespace platform {

class PackDrive;
struct DriveEntry;

class DosDirectory {
 public:
  explicit DosDirectory(std::string root = ".") : root_(std::move(root)) {}
  explicit DosDirectory(std::shared_ptr<PackDrive> drive);
  // The directory written to: the host directory, or the drive's private layer.
  const std::string& Root() const { return root_; }
  PackDrive* Drive() const { return drive_.get(); }

  // The host path of the existing entry named `dos_name` (case-insensitive), if any. An
  // entry spelt exactly as given wins; else the first in the directory's order.
  std::optional<std::string> Find(std::string_view dos_name) const;
  // The host path under which `dos_name` is created: the existing entry's, else the name
  // as given. Error 3 for a name that can't name a file of this directory.
  std::string PathForCreate(std::string_view dos_name) const;
  // The same, and whether a file of that name is there already (else it is created with
  // O_EXCL).
  struct CreateTarget {
    std::string path;
    bool exists = false;
  };
  CreateTarget TargetForCreate(std::string_view dos_name) const;
  // The host path of the existing entry `dos_name` to open for writing: on the drive, a
  // pack entry is first copied into the layer. Error 2 when missing.
  std::string PathForWrite(std::string_view dos_name) const;

  // Removes the entry (a symbolic link itself, never its target). Error 2 when missing.
  void Erase(std::string_view dos_name);
  // DOS rename: error 2 when the source is missing, 5 when the target exists (a change of
  // case only of the same entry is allowed).
  void Rename(std::string_view from, std::string_view to);
  // Puts `from` in the place of `to` in one step, whether or not `to` exists: after a
  // crash either the old `to` or the new one is there, never neither. The data of `from`
  // must already be on the disk (DosFile::Sync); the directory is forced to the disk here.
  // Error 2 when `from` is missing.
  void Replace(std::string_view from, std::string_view to);

 private:
  std::optional<std::string> FindInRoot(std::string_view dos_name) const;
  // The visible pack entry `dos_name` (on the drive only), or null.
  const DriveEntry* PackEntry(std::string_view dos_name) const;
  // The DOS name of the visible pack entry `dos_name`; empty when there is none.
  std::string PackNameOf(std::string_view dos_name) const;

  std::string root_;
  std::shared_ptr<PackDrive> drive_;
};

// Maps a failed system call's errno to a DOS or run-time error number; an errno without
// a DOS meaning gives `fallback` (100 for a failed read, 101 for a failed write).
int DosErrorOfErrno(int errno_value, int fallback = error::kAccessDenied);

}  // namespace platform
