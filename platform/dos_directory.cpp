#include "platform/dos_directory.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>

#include "platform/cp437.hpp"
#include "platform/directory_stream.hpp"
#include "platform/pack_drive.hpp"

namespace platform {
namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// A name of an entry of this directory: not empty, no path separator of either system, no
// byte 0, not "." or "..".
bool IsPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// Moves `from` to `to` in the directory `dir_fd` unless `to` exists. Where the file system
// can't test and move in one step (or a C library without renameat2, as in a browser),
// the test made before must do.
bool RenameNoReplace(int dir_fd, const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(dir_fd, from.c_str(), dir_fd, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
#endif
  return ::renameat(dir_fd, from.c_str(), dir_fd, to.c_str()) == 0;
}

// Forces the directory's entries to the disk. File systems that can't sync a directory
// (EINVAL, a read-only mount) leave it as it is; a failing disk is an error.
void SyncDirectory(int dir_fd) {
  if (::fsync(dir_fd) == 0) return;
  if (errno == EIO || errno == ENOSPC || errno == EDQUOT) {
    RaiseRunTimeError(DosErrorOfErrno(errno, error::kDiskWrite));
  }
}

}  // namespace

// A host directory's open descriptor, or why it isn't open.
class DosDirectory::OpenRoot {
 public:
  explicit OpenRoot(const std::string& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
        open_errno_(fd_ < 0 ? errno : 0) {}
  ~OpenRoot() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenRoot(const OpenRoot&) = delete;
  OpenRoot& operator=(const OpenRoot&) = delete;
  int Fd() const { return fd_; }
  int OpenErrno() const { return open_errno_; }

 private:
  int fd_;
  int open_errno_;
};

DosDirectory::DosDirectory(const std::string& root) : root_(std::make_shared<OpenRoot>(root)) {}

DosDirectory::DosDirectory(std::shared_ptr<PackDrive> drive) : drive_(std::move(drive)) {}

int DosDirectory::RootFd() const { return drive_ ? drive_->LayerFd() : root_->Fd(); }

PieceLookHold DosDirectory::HoldLook(PieceLook look) const {
  return vga_ != nullptr ? PieceLookHold(*vga_, look) : PieceLookHold();
}

// On the drive: the layer's file first (with the look of the entry it is a copy of, if
// the drive made it), then the pack's entry (read out of an archive into the layer when
// it is an archive's).
std::optional<HostEntry> DosDirectory::Find(std::string_view dos_name) const {
  if (std::optional<std::string> own = FindInRoot(dos_name)) {
    const PieceLook look = drive_ ? drive_->LookOfCopy(*own) : PieceLook{};
    return HostEntry{RootFd(), *std::move(own), drive_ != nullptr, look};
  }
  const PackDrive::Entry* entry = PackEntry(dos_name);
  if (entry == nullptr) return std::nullopt;
  return drive_->ReadableEntry(*entry);
}

std::optional<std::string> DosDirectory::FindInRoot(std::string_view dos_name) const {
  if (!IsPlainName(dos_name)) return std::nullopt;
  std::string exact = Cp437ToUtf8(dos_name);
  struct stat info {};
  if (::fstatat(RootFd(), exact.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return exact;

  DirectoryStream dir(RootFd());
  while (const dirent* entry = dir.Next()) {
    const std::optional<std::string> cp437 = Utf8ToCp437(entry->d_name);
    if (cp437 && EqualsIgnoringAsciiCase(*cp437, dos_name)) return std::string(entry->d_name);
  }
  return std::nullopt;
}

// Files are only ever created in the root: on the drive that is the private layer, so a
// pack file of the same name (a link, say) is never opened for writing.
DosDirectory::CreateTarget DosDirectory::TargetForCreate(std::string_view dos_name) const {
  if (!IsPlainName(dos_name)) RaiseRunTimeError(error::kPathNotFound);
  if (!drive_ && root_->Fd() < 0) RaiseRunTimeError(DosErrorOfErrno(root_->OpenErrno()));
  const unsigned mode = drive_ ? 0600 : 0666;
  if (std::optional<std::string> existing = FindInRoot(dos_name)) {
    if (drive_) drive_->ForgetLook(*existing);  // what is written there is no piece we know
    return {*std::move(existing), true, mode};
  }
  return {Cp437ToUtf8(dos_name), false, mode};
}

const PackDrive::Entry* DosDirectory::PackEntry(std::string_view dos_name) const {
  return drive_ && IsPlainName(dos_name) ? drive_->Lookup(dos_name) : nullptr;
}

std::string DosDirectory::PackNameOf(std::string_view dos_name) const {
  const PackDrive::Entry* entry = PackEntry(dos_name);
  return entry != nullptr ? entry->dos_name : std::string();
}

// A file opened for writing is no longer the piece the drive knew: its look is forgotten.
std::string DosDirectory::NameForWrite(std::string_view dos_name) const {
  if (std::optional<std::string> own = FindInRoot(dos_name)) {
    if (drive_) drive_->ForgetLook(*own);
    return *std::move(own);
  }
  const PackDrive::Entry* entry = PackEntry(dos_name);
  if (entry == nullptr) RaiseRunTimeError(error::kFileNotFound);
  std::string copy = drive_->CopyIntoLayer(*entry);
  drive_->ForgetLook(copy);
  return copy;
}

// On the drive, an erased pack entry is only hidden; the layer's file of the name, if
// any, goes too.
void DosDirectory::Erase(std::string_view dos_name) {
  const std::optional<std::string> name = FindInRoot(dos_name);
  const PackDrive::Entry* entry = PackEntry(dos_name);
  if (!name && entry == nullptr) RaiseRunTimeError(error::kFileNotFound);
  // unlink removes a symbolic link itself; a directory is refused (EISDIR: error 5).
  if (name && ::unlinkat(RootFd(), name->c_str(), 0) != 0) {
    RaiseRunTimeError(DosErrorOfErrno(errno));
  }
  if (name && drive_) drive_->ForgetLook(*name);
  if (entry != nullptr) drive_->MarkErased(entry->dos_name);
}

void DosDirectory::Rename(std::string_view from, std::string_view to) {
  const bool exists = FindInRoot(from) || PackEntry(from) != nullptr;
  if (!exists) RaiseRunTimeError(error::kFileNotFound);
  if (!IsPlainName(to)) RaiseRunTimeError(error::kPathNotFound);
  const bool same_entry = EqualsIgnoringAsciiCase(from, to);
  const bool target_exists = FindInRoot(to) || PackEntry(to) != nullptr;
  if (target_exists && !same_entry) RaiseRunTimeError(error::kAccessDenied);
  const std::string hidden = PackNameOf(from);
  const std::string source = NameForWrite(from);
  const std::string target = Cp437ToUtf8(to);
  if (target != source && !RenameNoReplace(RootFd(), source, target)) {
    RaiseRunTimeError(DosErrorOfErrno(errno));
  }
  if (!hidden.empty() && !same_entry) drive_->MarkErased(hidden);
}

void DosDirectory::Replace(std::string_view from, std::string_view to) {
  const std::string hidden = PackNameOf(from);
  const std::string source = NameForWrite(from);
  const std::string target = TargetForCreate(to).name;
  if (target == source) return;
  // rename(2) puts the new entry in place of the old one atomically; a symbolic link in
  // the target's place is itself replaced, its target left alone.
  if (::renameat(RootFd(), source.c_str(), RootFd(), target.c_str()) != 0) {
    RaiseRunTimeError(DosErrorOfErrno(errno));
  }
  if (!hidden.empty() && !EqualsIgnoringAsciiCase(from, to)) drive_->MarkErased(hidden);
  SyncDirectory(RootFd());
}

int DosErrorOfErrno(int errno_value, int fallback) {
  switch (errno_value) {
    case ENOENT:
      return error::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return error::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return error::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case ELOOP:
    case EISDIR:
    case EEXIST:
    case ETXTBSY:
    case EBUSY:
      return error::kAccessDenied;
    case EROFS:
      return error::kWriteProtected;
    case ENXIO:
    case ENODEV:
      return error::kDriveNotReady;
    case EIO:
      return error::kHardwareFailure;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return error::kDiskWrite;
    default:
      return fallback;
  }
}

}  // namespace platform
