#include "platform/pack_drive.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "platform/archive_pack.hpp"
#include "platform/commit_new_file.hpp"
#include "platform/cp437.hpp"
#include "platform/directory_search.hpp"
#include "platform/pending_file.hpp"
#include "platform/program_end.hpp"
#include "platform/short_names.hpp"

namespace platform {
namespace {

std::shared_ptr<PackDrive> g_current_drive;

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = UpperAscii(c);
  return upper;
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

struct Fd {
  explicit Fd(int value) : fd(value) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int fd;
};

// Copies all of `from` to `to`; false on a failed read or write (errno tells).
bool CopyBytes(int from, int to, std::uint64_t limit, std::uint64_t& copied) {
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    copied += static_cast<std::uint64_t>(n);
    if (copied > limit) {
      errno = EFBIG;
      return false;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(to, buffer.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}

}  // namespace

PackDrive::PackDrive(std::string path) : pack_path_(std::move(path)) {
  struct stat info {};
  if (::stat(pack_path_.c_str(), &info) != 0) {
    throw PackError("'" + pack_path_ + "': " + std::strerror(errno));
  }
  if (S_ISDIR(info.st_mode)) {
    if (::access(pack_path_.c_str(), R_OK | X_OK) != 0) {
      throw PackError("'" + pack_path_ + "': the directory can't be read");
    }
    return;
  }
  try {
    archive_ = std::make_unique<ArchivePack>(pack_path_);
  } catch (const ArchiveError& error) {
    throw PackError("'" + pack_path_ + "' " + error.what());
  }
}

PackDrive::~PackDrive() = default;

void PackDrive::Fail(const std::string& message) {
  failure_ = "'" + pack_path_ + "': " + message;
  throw ProgramEnd{kExitPackFailure};
}

const std::vector<PackDrive::Entry>& PackDrive::Entries() {
  if (archive_) {
    if (!listed_) ListArchive();
  } else {
    ListDirectory();
  }
  return entries_;
}

void PackDrive::ListArchive() {
  std::vector<std::string> names;
  for (const ArchiveEntry& entry : archive_->Entries()) names.push_back(entry.name);
  const std::vector<std::optional<std::string>> dos_names = DosNamesOf(names);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!dos_names[i]) {
      unseen_.push_back(names[i]);
      continue;
    }
    const bool folder = archive_->Entries()[i].directory;
    entries_.push_back({*dos_names[i], names[i],
                        folder ? attribute::kDirectory : attribute::kArchive, i});
  }
  listed_ = true;
  Index();
}

// Lists the directory again when its modification or change time moved since the last
// listing, so that a pack that changes while the program runs is seen as it is.
void PackDrive::ListDirectory() {
  struct stat now {};
  if (::stat(pack_path_.c_str(), &now) != 0) now = {};
  if (listed_ && SameTime(now.st_mtim, listed_mtime_) && SameTime(now.st_ctim, listed_ctime_)) {
    return;
  }
  entries_.clear();
  unseen_.clear();
  listed_ = true;
  listed_mtime_ = now.st_mtim;
  listed_ctime_ = now.st_ctim;
  DIR* dir = ::opendir(pack_path_.c_str());
  if (dir == nullptr) {
    Index();
    return;
  }
  std::vector<std::string> names;
  std::vector<std::uint8_t> attributes;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    const std::optional<std::uint8_t> found = AttributesAt(::dirfd(dir), entry->d_name);
    if (!found) continue;
    names.emplace_back(name);
    attributes.push_back(*found);
  }
  ::closedir(dir);
  const std::vector<std::optional<std::string>> dos_names = DosNamesOf(names);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (dos_names[i]) {
      entries_.push_back({*dos_names[i], names[i], attributes[i], i});
    } else {
      unseen_.push_back(names[i]);
    }
  }
  Index();
}

void PackDrive::Index() {
  by_name_.clear();
  by_name_.reserve(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) by_name_.emplace(entries_[i].dos_name, i);
}

const PackDrive::Entry* PackDrive::Lookup(std::string_view dos_name) {
  Entries();
  const auto found = by_name_.find(UpperName(dos_name));
  if (found == by_name_.end()) return nullptr;
  const Entry& entry = entries_[found->second];
  return IsErased(entry) ? nullptr : &entry;
}

std::string PackDrive::ReadablePath(const Entry& entry) {
  if (!archive_) return pack_path_ + "/" + entry.host_name;
  return CopyIntoLayer(entry);
}

std::string PackDrive::CopyIntoLayer(const Entry& entry) {
  // A folder opens as no file, as DOS refuses to open a directory.
  if ((entry.attributes & attribute::kDirectory) != 0) RaiseRunTimeError(error::kAccessDenied);
  const std::string layer_name = Cp437ToUtf8(entry.dos_name);
  const std::string target = layer_.Path() + "/" + layer_name;
  struct stat info {};
  if (::lstat(target.c_str(), &info) == 0) return target;  // read out before
  Fd out(::openat(layer_.Fd(), layer_name.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.fd < 0) RaiseRunTimeError(error::kAccessDenied);
  const std::uint64_t limit = std::min(kEntryLimit, kRunLimit - std::min(kRunLimit, read_out_));
  std::uint64_t copied = 0;
  std::string problem;
  if (archive_) {
    const ArchiveEntry& source = archive_->Entries()[entry.source];
    if (source.size > limit) {
      problem = "'" + source.name + "' is larger than the limit";
    } else {
      try {
        copied = archive_->Extract(source, out.fd, limit);
      } catch (const ArchiveError& error) {
        problem = error.what();
      }
    }
  } else {
    Fd in(::open((pack_path_ + "/" + entry.host_name).c_str(),
                 O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat source {};
    if (in.fd < 0 || ::fstat(in.fd, &source) != 0 || !S_ISREG(source.st_mode)) {
      ::unlinkat(layer_.Fd(), layer_name.c_str(), 0);
      RaiseRunTimeError(error::kAccessDenied);
    }
    if (!CopyBytes(in.fd, out.fd, limit, copied)) {
      problem = errno == EFBIG ? "'" + entry.host_name + "' is larger than the limit"
                               : "'" + entry.host_name + "' can't be read";
    }
  }
  read_out_ += copied;
  if (!problem.empty()) {
    ::unlinkat(layer_.Fd(), layer_name.c_str(), 0);
    Fail(problem + " (at most " + std::to_string(kEntryLimit >> 20) + " MiB an entry, " +
         std::to_string(kRunLimit >> 20) + " MiB a run)");
  }
  return target;
}

std::string PackDrive::WhyNotWritable() const {
  if (archive_) return "is an archive, which is only read";
  if (::access(pack_path_.c_str(), W_OK) != 0) return "is a read-only directory";
  return {};
}

bool PackDrive::CommitFile(std::string_view dos_name) {
  const std::string layer_name = Cp437ToUtf8(dos_name);
  Fd in(::openat(layer_.Fd(), layer_name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (in.fd < 0) return false;
  const std::string why = WhyNotWritable();
  if (!why.empty()) throw PackError("'" + pack_path_ + "' " + why);
  Fd dir(::open(pack_path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0) throw PackError("'" + pack_path_ + "' can't be opened");

  // The name it takes in the pack: the existing entry's, else the DOS name as given.
  std::string target = layer_name;
  if (const Entry* existing = Lookup(dos_name)) target = existing->host_name;
  mode_t mode = 0666;
  struct stat old {};
  const bool had_old = ::fstatat(dir.fd, target.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (had_old && S_ISREG(old.st_mode)) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }

  RemoveOwnLeftovers(dir.fd, target);
  std::string temp;
  const int fd = CreateLockedNewFile(dir.fd, target, temp);
  if (fd < 0) throw PackError("can't write in '" + pack_path_ + "': " + std::strerror(errno));
  Fd out(fd);  // its lock goes with the descriptor, once the file has its name
  const PendingFile pending(dir.fd, temp);
  std::uint64_t copied = 0;
  const bool done = CopyBytes(in.fd, out.fd, UINT64_MAX, copied) && ::fchmod(out.fd, mode) == 0 &&
                    ::fsync(out.fd) == 0 &&
                    ::renameat(dir.fd, temp.c_str(), dir.fd, target.c_str()) == 0;
  if (!done) {
    const int failure = errno;
    ::unlinkat(dir.fd, temp.c_str(), 0);
    throw PackError("can't write '" + pack_path_ + "/" + target + "': " + std::strerror(failure));
  }
  ::fsync(dir.fd);
  return true;
}

void MountCurrentDrive(std::shared_ptr<PackDrive> drive) { g_current_drive = std::move(drive); }

std::shared_ptr<PackDrive> CurrentDrive() { return g_current_drive; }

}  // namespace platform
