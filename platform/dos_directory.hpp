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
// private layer, which is then the directory's root. The root is held open: every file in
// it is reached relative to its descriptor (openat and friends), never through its path,
// so that no rename above it sends a file elsewhere. On the drive, no file of the layer
// is ever reached through a symbolic link, and new ones are made for the owner only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/piece_look.hpp"
#include "platform/program_end.hpp"

namespace platform {

class PackDrive;
struct DriveEntry;
class Vga;

// An existing file as the host reaches it: `name` in the open directory `dir_fd` (a plain
// name in a directory's root), or a path when `dir_fd` is AT_FDCWD (a directory pack's
// own file). `no_follow`: never through a symbolic link (the private layer's files).
// `look`: the piece's look for display, as the drive knows it for a pack entry.
struct HostEntry {
  HostEntry() = default;
  HostEntry(int dir, std::string file_name, bool never_follow, PieceLook piece_look = {})
      : dir_fd(dir), name(std::move(file_name)), no_follow(never_follow), look(piece_look) {}
  int dir_fd = -1;
  std::string name;
  bool no_follow = false;
  PieceLook look;
};

class DosDirectory {
 public:
  // A host directory, opened here once. One that can't be opened holds no file, and a
  // file created in it fails with the DOS number of the reason.
  explicit DosDirectory(const std::string& root = ".");
  explicit DosDirectory(std::shared_ptr<PackDrive> drive);
  // The open directory written to: the host directory, or the drive's private layer; -1
  // for a host directory that can't be opened.
  int RootFd() const;
  PackDrive* Drive() const { return drive_.get(); }
  // The VGA that shows the look of a piece open for display (the machine's, set by Pc);
  // HoldLook holds `look` on it, or nothing without one.
  void ShowLooksOn(Vga& vga) { vga_ = &vga; }
  PieceLookHold HoldLook(PieceLook look) const;

  // The existing entry named `dos_name` (case-insensitive), if any. An entry spelt exactly
  // as given wins; else the first in the directory's order.
  std::optional<HostEntry> Find(std::string_view dos_name) const;
  // Where `dos_name` is created in the root: the existing entry's name, else the name as
  // given; whether a file of that name is there already (else it is created with O_EXCL);
  // and the mode a new file gets (less the umask): 0600 in the private layer. Error 3 for
  // a name that can't name a file of this directory.
  struct CreateTarget {
    std::string name;
    bool exists = false;
    unsigned mode = 0666;
  };
  CreateTarget TargetForCreate(std::string_view dos_name) const;
  // The name in the root of the existing entry `dos_name` to open for writing: on the
  // drive, a pack entry is first copied into the layer. Error 2 when missing.
  std::string NameForWrite(std::string_view dos_name) const;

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
  class OpenRoot;
  std::optional<std::string> FindInRoot(std::string_view dos_name) const;
  // The visible pack entry `dos_name` (on the drive only), or null.
  const DriveEntry* PackEntry(std::string_view dos_name) const;
  // The DOS name of the visible pack entry `dos_name`; empty when there is none.
  std::string PackNameOf(std::string_view dos_name) const;

  std::shared_ptr<PackDrive> drive_;
  std::shared_ptr<const OpenRoot> root_;
  Vga* vga_ = nullptr;  // a host directory's descriptor, shared by copies
};

// Maps a failed system call's errno to a DOS or run-time error number; an errno without
// a DOS meaning gives `fallback` (100 for a failed read, 101 for a failed write).
int DosErrorOfErrno(int errno_value, int fallback = error::kAccessDenied);

}  // namespace platform
