#include "platform/pack_drive.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <random>

#include "platform/archive_pack.hpp"
#include "platform/commit_new_file.hpp"
#include "platform/cp437.hpp"
#include "platform/directory_search.hpp"
#include "platform/file_tails.hpp"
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

bool WriteWhole(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

bool ReadWhole(int fd, std::vector<std::uint8_t>& out) {
  std::array<std::uint8_t, 64 * 1024> block{};
  for (;;) {
    const ssize_t n = ::read(fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.insert(out.end(), block.begin(), block.begin() + n);
  }
}

// Reads up to out.size() bytes at `offset`; the count read, or -1 on a failed read.
ssize_t ReadAt(int fd, std::span<std::uint8_t> out, off_t offset) {
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t n =
        ::pread(fd, out.data() + got, out.size() - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

// A file's first and last bytes; both empty when it is no regular file or can't be read.
struct FileEnds {
  std::vector<std::uint8_t> head;
  std::vector<std::uint8_t> tail;
};

FileEnds ReadEnds(int dir_fd, const std::string& name, bool no_follow, std::size_t head_size,
                  std::size_t tail_size) {
  const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (no_follow ? O_NOFOLLOW : 0);
  const Fd in(::openat(dir_fd, name.c_str(), flags));
  struct stat info {};
  if (in.fd < 0 || ::fstat(in.fd, &info) != 0 || !S_ISREG(info.st_mode)) return {};
  const auto size = static_cast<std::uint64_t>(info.st_size);
  FileEnds ends;
  ends.head.resize(static_cast<std::size_t>(std::min<std::uint64_t>(head_size, size)));
  ends.tail.resize(static_cast<std::size_t>(std::min<std::uint64_t>(tail_size, size)));
  const ssize_t head = ReadAt(in.fd, ends.head, 0);
  const ssize_t tail = ReadAt(in.fd, ends.tail, static_cast<off_t>(size - ends.tail.size()));
  if (head < 0 || tail < 0 || static_cast<std::size_t>(tail) != ends.tail.size()) return {};
  ends.head.resize(static_cast<std::size_t>(head));
  return ends;
}

// The DOS names of a listing's entries, in its order (none for a name DOS can't see).
template <class Listing>
std::vector<std::optional<DosName>> ShortNamesOf(const Listing& listed) {
  std::vector<std::string_view> names;
  names.reserve(listed.size());
  for (const auto& entry : listed) names.push_back(entry.name);
  return DosNamesOf(std::span<const std::string_view>(names));
}

std::size_t SeenCount(const std::vector<std::optional<DosName>>& dos_names) {
  std::size_t seen = 0;
  for (const auto& name : dos_names) seen += name.has_value();
  return seen;
}

}  // namespace

// A directory's entry as it is read, before it has a DOS name.
struct PackDrive::Listed {
  HostName name;
  std::uint64_t size = 0;
  std::uint8_t attributes = 0;
};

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
  if (aliased_) return entries_;
  if (archive_) {
    if (!listed_) ListArchive();
  } else {
    ListDirectory();
  }
  return entries_;
}

void PackDrive::ListArchive() {
  const std::vector<ArchiveEntry>& listed = archive_->Entries();
  const std::vector<std::optional<DosName>> dos_names = ShortNamesOf(listed);
  entries_.reserve(SeenCount(dos_names));
  for (std::size_t i = 0; i < listed.size(); ++i) {
    if (!dos_names[i]) {
      unseen_.emplace_back(listed[i].name);
      continue;
    }
    entries_.push_back({listed[i].name, static_cast<std::uint32_t>(i), listed[i].size,
                        *dos_names[i],
                        listed[i].directory ? attribute::kDirectory : attribute::kArchive});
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
  entries_ = {};
  // The names of the listing before stay: a copy of one of its entries (a show's, say)
  // still reads its host name.
  if (names_.Bytes() > 0) retired_names_.push_back(std::move(names_));
  names_ = NameArena();
  unseen_.clear();
  listed_ = true;
  listed_mtime_ = now.st_mtim;
  listed_ctime_ = now.st_ctim;
  DIR* dir = ::opendir(pack_path_.c_str());
  if (dir == nullptr) {
    Index();
    return;
  }
  std::vector<Listed> listed;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    std::uint64_t size = 0;
    const std::optional<std::uint8_t> found = AttributesAt(::dirfd(dir), entry->d_name, &size);
    if (!found) continue;
    listed.push_back({names_.Add(name), size, *found});
  }
  ::closedir(dir);
  SortListing(listed);
  const std::vector<std::optional<DosName>> dos_names = ShortNamesOf(listed);
  entries_.reserve(SeenCount(dos_names));
  for (std::size_t i = 0; i < listed.size(); ++i) {
    if (dos_names[i]) {
      entries_.push_back({listed[i].name, static_cast<std::uint32_t>(i), listed[i].size,
                          *dos_names[i], listed[i].attributes});
    } else {
      unseen_.emplace_back(listed[i].name);
    }
  }
  Index();
}

void PackDrive::SetListingOrder(const std::vector<std::string>& names) {
  listing_rank_.clear();
  for (const std::string& name : names) listing_rank_.emplace(name, listing_rank_.size());
  if (!archive_) listed_ = false;
}

// The file system's order (a hash order on most) would differ from one copy of a pack to
// the next; the byte order of the names is the same everywhere.
void PackDrive::SortListing(std::vector<Listed>& listed) const {
  if (listing_rank_.empty()) {
    std::sort(listed.begin(), listed.end(),
              [](const Listed& a, const Listed& b) { return a.name.View() < b.name.View(); });
    return;
  }
  const auto rank = [this](const HostName& name) {
    const auto found = listing_rank_.find(std::string(name));
    return found == listing_rank_.end() ? listing_rank_.size() : found->second;
  };
  std::sort(listed.begin(), listed.end(), [&rank](const Listed& a, const Listed& b) {
    const std::size_t rank_a = rank(a.name);
    const std::size_t rank_b = rank(b.name);
    return rank_a != rank_b ? rank_a < rank_b : a.name.View() < b.name.View();
  });
}

// The DOS names are distinct (DosNamesOf, SeeOnly): a sorted index finds one by halves.
void PackDrive::Index() {
  by_name_.resize(entries_.size());
  by_name_.shrink_to_fit();
  for (std::uint32_t i = 0; i < by_name_.size(); ++i) by_name_[i] = i;
  std::sort(by_name_.begin(), by_name_.end(), [this](std::uint32_t a, std::uint32_t b) {
    return entries_[a].dos_name.View() < entries_[b].dos_name.View();
  });
}

std::size_t PackDrive::PlaceOf(std::string_view dos_name) const {
  const auto found = std::lower_bound(by_name_.begin(), by_name_.end(), dos_name,
                                      [this](std::uint32_t place, std::string_view name) {
                                        return entries_[place].dos_name.View() < name;
                                      });
  if (found == by_name_.end() || entries_[*found].dos_name.View() != dos_name)
    return entries_.size();
  return *found;
}

const PackDrive::Entry* PackDrive::Lookup(std::string_view dos_name) {
  Entries();
  const std::size_t place = PlaceOf(UpperName(dos_name));
  if (place == entries_.size()) return nullptr;
  const Entry& entry = entries_[place];
  return IsErased(entry) ? nullptr : &entry;
}

HostEntry PackDrive::ReadableEntry(const Entry& entry) {
  // An entry whose content the host supplies is read from what was made of it; a
  // directory's file that the judge leaves as it is, where it lies, with the judge's look.
  if (!archive_ && !ContentOf(entry) && (entry.attributes & attribute::kDirectory) == 0) {
    HostEntry own{AT_FDCWD, pack_path_ + "/" + entry.host_name, false, {}};
    if (!judge_) return own;
    EntryJudgement judged = Judge(entry, AT_FDCWD, own.name, false);
    if (!judged.content) {
      own.look = judged.look;
      return own;
    }
  }
  std::string copy = CopyIntoLayer(entry);
  const PieceLook look = LookOfCopy(copy);
  return {layer_.Fd(), std::move(copy), true, look};
}

void PackDrive::JudgeAtOpen(std::size_t head_bytes, std::size_t tail_bytes, EntryJudge judge) {
  judged_head_ = head_bytes;
  judged_tail_ = tail_bytes;
  judge_ = std::move(judge);
}

EntryJudgement PackDrive::Judge(const Entry& entry, int dir_fd, const std::string& name,
                                bool no_follow) {
  const FileEnds ends = ReadEnds(dir_fd, name, no_follow, judged_head_, judged_tail_);
  return judge_(entry, ends.head, ends.tail);
}

PieceLook PackDrive::LookOfCopy(const std::string& layer_name) const {
  const auto found = copy_looks_.find(layer_name);
  return found == copy_looks_.end() ? PieceLook{} : found->second;
}

const EntryContent* PackDrive::ContentOf(const Entry& entry) const {
  if (content_.empty() || &entry < entries_.data() || &entry >= entries_.data() + entries_.size()) {
    return nullptr;
  }
  const EntryContent& content = content_[static_cast<std::size_t>(&entry - entries_.data())];
  return content ? &content : nullptr;
}

void PackDrive::SeeOnly(std::vector<DriveAlias> aliases) {
  const std::vector<Entry>& listed = Entries();
  std::vector<Entry> seen;
  std::vector<EntryContent> content;
  std::set<std::string> names;
  for (DriveAlias& alias : aliases) {
    if (alias.entry >= listed.size()) throw PackError("an alias names no entry of the pack");
    const bool upper = std::none_of(alias.dos_name.begin(), alias.dos_name.end(),
                                    [](char c) { return c >= 'a' && c <= 'z'; });
    if (!upper || !MatchesDosPattern("*.*", alias.dos_name)) {
      throw PackError("an alias is no DOS name: '" + Cp437ToUtf8(alias.dos_name) + "'");
    }
    if (!names.insert(alias.dos_name).second) {
      throw PackError("two entries are seen as '" + Cp437ToUtf8(alias.dos_name) + "'");
    }
    Entry entry = listed[alias.entry];
    entry.dos_name = alias.dos_name;
    seen.push_back(std::move(entry));
    content.push_back(std::move(alias.content));
  }
  entries_ = std::move(seen);
  content_ = std::move(content);
  erased_.clear();
  aliased_ = true;
  listed_ = true;
  Index();
}

void PackDrive::ReadTails(std::size_t tail_size, const TailSink& take) {
  const std::vector<Entry>& entries = Entries();
  if (archive_) {
    std::vector<std::size_t> wanted;
    std::unordered_map<std::size_t, std::vector<std::size_t>> seen_of_source;
    seen_of_source.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if ((entries[i].attributes & attribute::kDirectory) != 0) continue;
      wanted.push_back(entries[i].source);
      seen_of_source[entries[i].source].push_back(i);
    }
    archive_->ReadTails(wanted, tail_size, kEntryLimit, kRunLimit,
                        [&](std::size_t source, std::span<const std::uint8_t> tail) {
                          for (const std::size_t i : seen_of_source[source]) take(entries[i], tail);
                        });
    return;
  }
  const Fd dir(::open(pack_path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0) return;
  // The sizes are the listing's: a file's tail is one read, without a look at the file
  // before it.
  std::vector<TailRequest> requests;
  std::vector<const Entry*> files;
  for (const Entry& entry : entries) {
    if ((entry.attributes & attribute::kDirectory) != 0) continue;
    requests.push_back({entry.host_name.c_str(), entry.size});
    files.push_back(&entry);
  }
  ReadFileTails(
      dir.fd, requests, tail_size,
      [&](std::size_t place, std::span<const std::uint8_t> tail) { take(*files[place], tail); });
}

std::vector<std::uint8_t> PackDrive::ReadHead(const Entry& entry, std::size_t max_bytes) {
  if ((entry.attributes & attribute::kDirectory) != 0) return {};
  if (archive_) {
    try {
      return archive_->ReadHead(archive_->Entries()[entry.source], max_bytes);
    } catch (const ArchiveError&) {
      return {};
    }
  }
  Fd in(::open((pack_path_ + "/" + entry.host_name).c_str(),
               O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat info {};
  if (in.fd < 0 || ::fstat(in.fd, &info) != 0 || !S_ISREG(info.st_mode)) return {};
  std::vector<std::uint8_t> head(max_bytes);
  std::size_t got = 0;
  while (got < max_bytes) {
    const ssize_t n = ::read(in.fd, head.data() + got, max_bytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {};
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  head.resize(got);
  return head;
}

void PackDrive::WriteLayerFile(std::string_view dos_name, std::span<const std::uint8_t> bytes) {
  const std::string layer_name = Cp437ToUtf8(dos_name);
  Fd out(::openat(layer_.Fd(), layer_name.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.fd < 0 || !WriteWhole(out.fd, bytes)) {
    const int failure = errno;
    if (out.fd >= 0) ::unlinkat(layer_.Fd(), layer_name.c_str(), 0);
    throw PackError("can't write '" + layer_name +
                    "' in the private layer: " + std::strerror(failure));
  }
}

void PackDrive::SupplyContent(const Entry& entry, const std::string& layer_name) {
  const EntryContent* content = ContentOf(entry);
  EntryJudgement judged;
  if (content == nullptr && judge_) {
    judged = Judge(entry, layer_.Fd(), layer_name, true);
    if (judged.content) content = &judged.content;
  }
  if (content == nullptr) {
    copy_looks_[layer_name] = judged.look;
    return;
  }
  std::string problem;
  {
    Fd file(::openat(layer_.Fd(), layer_name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    std::vector<std::uint8_t> stored;
    if (file.fd < 0 || !ReadWhole(file.fd, stored)) problem = "can't be read";
    SuppliedContent made;
    if (problem.empty()) {
      try {
        made = (*content)(stored);
      } catch (const std::exception& error) {
        problem = std::string("can't be shown: ") + error.what();
      }
    }
    if (problem.empty() && (::ftruncate(file.fd, 0) != 0 || ::lseek(file.fd, 0, SEEK_SET) != 0 ||
                            !WriteWhole(file.fd, made.bytes))) {
      problem = "can't be written in the private layer";
    }
    if (problem.empty()) copy_looks_[layer_name] = made.look;
  }
  if (!problem.empty()) {
    ::unlinkat(layer_.Fd(), layer_name.c_str(), 0);
    Fail("'" + entry.host_name + "' " + problem);
  }
}

std::string PackDrive::CopyIntoLayer(const Entry& entry) {
  // A folder opens as no file, as DOS refuses to open a directory.
  if ((entry.attributes & attribute::kDirectory) != 0) RaiseRunTimeError(error::kAccessDenied);
  const std::string layer_name = Cp437ToUtf8(entry.dos_name);
  struct stat info {};
  if (::fstatat(layer_.Fd(), layer_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    return layer_name;  // read out before
  }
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
      } catch (const ArchiveWorkSpent& error) {
        ::unlinkat(layer_.Fd(), layer_name.c_str(), 0);
        Fail(error.what());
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
  SupplyContent(entry, layer_name);
  return layer_name;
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
