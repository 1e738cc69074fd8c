#pragma once
// The pack drive: the DOS directory the program sees, made of a pack that is only read (a
// directory, or an archive through ArchivePack) and a private layer over it that takes
// everything the program creates, writes, renames or erases. A pack entry is seen under
// its DOS name (short names for long ones); the layer's files are seen as the program
// named them, in place of pack entries of the same name. Erasing or renaming a pack entry
// hides it; writing to one writes a copy in the layer. Only CommitFile writes to the pack.
// The layer's files are reached through its open directory (LayerFd) only, never by path.
//
// The host may have the drive see chosen entries only, each under a name of its choosing
// (SeeOnly), and supply what such an entry holds for the program: the drive reads the
// entry's own bytes and keeps what the host made of them in the layer, where the program
// then reads it. The host may also judge each entry when the program opens it (JudgeAtOpen),
// from its own first and last bytes: supply its content then, or leave its bytes as they
// are, and say how the piece they draw is to be seen (PieceLook), which the program's text
// file holds on the VGA while it is open. The drive knows no file format.
//
// What is read out of an archive is bounded: kEntryLimit bytes for one entry and
// kRunLimit for the whole run; and all it takes to read it, entries passed over included,
// by the archive's work budget (ArchivePack::kWorkBudget). Going over a limit or the
// budget, or a damaged entry, ends the program with exit code 2 (kExitPackFailure) and
// leaves the reason in Failure(). A break asked for during archive work (platform/
// break_check.hpp) ends it as a Ctrl-Break does, also while the pack is being listed.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/dos_directory.hpp"
#include "platform/entry_names.hpp"
#include "platform/piece_look.hpp"
#include "platform/private_layer.hpp"

namespace platform {

class ArchivePack;

inline constexpr int kExitPackFailure = 2;

// A pack that can't be used, with the text for the user.
class PackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One entry of the pack as the drive shows it, kept compactly (platform/entry_names.hpp):
// its names read as strings do, and a copy's host name stays readable for the drive's
// life, listings again included.
struct DriveEntry {
  HostName host_name;        // the name in the pack (UTF-8 for a directory), kept by the drive
  std::uint32_t source = 0;  // its place in the archive's list
  std::uint64_t size = 0;    // in bytes, as listed (an archive's: as its header declares)
  DosName dos_name;          // upper case 8.3, code page 437 (a short name for a long one)
  std::uint8_t attributes = 0;
};

// What the host gives for an entry: the bytes the program reads there, and the look of
// the piece they draw.
struct SuppliedContent {
  std::vector<std::uint8_t> bytes;
  PieceLook look;
};

// What the host gives for an entry seen under an alias (or judged so at its open), made
// from the entry's own bytes when the program first opens it. Whatever it throws ends the
// program as a damaged entry does.
using EntryContent = std::function<SuppliedContent(std::span<const std::uint8_t> stored)>;

// The host's word on an entry that the program opens: content to supply for it (empty:
// its own bytes), and for its own bytes the look of the piece they draw.
struct EntryJudgement {
  EntryContent content;
  PieceLook look;
};

// A pack entry seen under another DOS name.
struct DriveAlias {
  std::size_t entry = 0;  // its place in Entries() when SeeOnly is called
  std::string dos_name;   // upper case 8.3, code page 437
  EntryContent content;   // empty: the entry's own bytes
};

class PackDrive {
 public:
  static constexpr std::uint64_t kEntryLimit = 256ull << 20;  // 256 MiB
  static constexpr std::uint64_t kRunLimit = 1ull << 30;      // 1 GiB

  // Opens the pack at `path` over a new private layer. PackError when `path` is neither a
  // readable directory nor a usable archive.
  explicit PackDrive(std::string path);
  ~PackDrive();
  PackDrive(const PackDrive&) = delete;
  PackDrive& operator=(const PackDrive&) = delete;

  const std::string& PackPath() const { return pack_path_; }
  bool IsArchive() const { return archive_ != nullptr; }
  // The private layer: its open directory, through which alone its files are reached; its
  // path for messages and tests; the places passed over for it, one line each for the user.
  int LayerFd() const { return layer_.Fd(); }
  const std::string& LayerPath() const { return layer_.Path(); }
  const std::vector<std::string>& LayerNotes() const { return layer_.Notes(); }
  // Why the program was ended by the drive (a limit, a damaged entry); empty if it wasn't.
  const std::string& Failure() const { return failure_; }

  using Entry = DriveEntry;
  // The pack's entries, erased ones included (see IsErased): an archive's in the
  // archive's order, a directory's in the byte order of their names (UTF-8, as stored),
  // so that a pack lists alike on every file system. A directory is listed again when it
  // has changed.
  const std::vector<Entry>& Entries();
  // A directory listed in another order than its names': the entries named here come
  // first, in this order, the others after them in byte order. The web page gives the
  // order of the ZIP it unpacked into the directory, so that the pack lists there as
  // --pack lists the ZIP itself.
  void SetListingOrder(const std::vector<std::string>& names);
  // The pack's names that have no DOS name (not code page 437, control characters), as of
  // the last listing.
  const std::vector<std::string>& Unseen() const { return unseen_; }
  // The pack entry under `dos_name` (any case), unless it was erased.
  const Entry* Lookup(std::string_view dos_name);
  bool IsErased(const Entry& entry) const {
    return !erased_.empty() && erased_.count(std::string(entry.dos_name)) != 0;
  }
  // Hides the pack entry `dos_name` (its DOS name as listed).
  void MarkErased(const std::string& dos_name) { erased_.insert(dos_name); }

  // Where to read `entry` from: the pack's file (its path), or for an archive its copy in
  // the layer, read out now if it isn't there yet.
  HostEntry ReadableEntry(const Entry& entry);
  // Copies `entry` into the layer under its DOS name and returns the copy's name there.
  std::string CopyIntoLayer(const Entry& entry);

  // From now on the drive shows only the aliases' entries, each under its alias, in the
  // order given; every other pack entry is unseen, and the listing stays as it is when a
  // directory changes. PackError for an alias of no entry, a name that is no upper case
  // 8.3 name, or two aliases of one name.
  void SeeOnly(std::vector<DriveAlias> aliases);
  bool SeesOnlyAliases() const { return aliased_; }

  // From now on each seen file without an alias's content is judged when the program
  // opens it (ReadableEntry, CopyIntoLayer), from its entry, its own first `head_bytes`
  // and its last `tail_bytes` (fewer for a shorter file, none when it can't be read):
  // nothing is read for it before. A directory's file is judged at each open, as it lies;
  // an archive's once, when it is read out; content supplied for a file is made once, at
  // its first open, and is what the program reads there from then on.
  using EntryJudge = std::function<EntryJudgement(
      const Entry& entry, std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail)>;
  void JudgeAtOpen(std::size_t head_bytes, std::size_t tail_bytes, EntryJudge judge);
  // The look of the piece in the layer's file `layer_name` when the drive made it (an
  // entry read out, or its content supplied) and it hasn't been written since; none
  // otherwise. ForgetLook: the file is written or gone (DosDirectory tells).
  PieceLook LookOfCopy(const std::string& layer_name) const;
  void ForgetLook(const std::string& layer_name) { copy_looks_.erase(layer_name); }

  // The last `tail_size` bytes (all of it when shorter) of each entry seen that is a file,
  // handed to `take` in the drive's order: of a directory's file only its end is read; an
  // archive's entries are streamed once, in one pass, to their ends, each within
  // kEntryLimit and the pass within kRunLimit. An entry that can't be read, or lies
  // beyond a limit, gets nothing. The entries' own bytes, never content a host supplies.
  using TailSink = std::function<void(const Entry& entry, std::span<const std::uint8_t> tail)>;
  void ReadTails(std::size_t tail_size, const TailSink& take);
  // The first `max_bytes` of the entry's own bytes; empty when it can't be read.
  std::vector<std::uint8_t> ReadHead(const Entry& entry, std::size_t max_bytes);
  // Writes `bytes` as the new layer file `dos_name`, never over a file that is there.
  // PackError on failure.
  void WriteLayerFile(std::string_view dos_name, std::span<const std::uint8_t> bytes);

  // Empty when the pack may be written by CommitFile, else the reason it may not.
  std::string WhyNotWritable() const;
  // Puts the layer's file `dos_name` into the pack in one step: a new file beside the old
  // one (O_EXCL), written, synced, given the old file's permission bits, renamed over it.
  // False when the layer has no such file. PackError on failure, the pack as it was.
  bool CommitFile(std::string_view dos_name);

 private:
  void ListDirectory();
  void ListArchive();
  struct Listed;
  void SortListing(std::vector<Listed>& listed) const;
  void Index();
  // The entry's place, or entries_.size() when none is named `dos_name` (upper case).
  std::size_t PlaceOf(std::string_view dos_name) const;
  // What the host gives for the seen entry `entry`; null for its own bytes.
  const EntryContent* ContentOf(const Entry& entry) const;
  // Replaces the layer's copy of `entry` by what its alias's content (or the judge's)
  // makes of it, and notes the copy's look.
  void SupplyContent(const Entry& entry, const std::string& layer_name);
  // The judge's word on the file `name` in `dir_fd` (a path with AT_FDCWD) as `entry`.
  EntryJudgement Judge(const Entry& entry, int dir_fd, const std::string& name, bool no_follow);
  [[noreturn]] void Fail(const std::string& message);

  std::string pack_path_;
  std::unique_ptr<ArchivePack> archive_;
  PrivateLayer layer_;
  std::vector<Entry> entries_;
  NameArena names_;                       // a directory's host names (an archive's are its pack's)
  std::vector<NameArena> retired_names_;  // those of the listings before
  std::vector<std::string> unseen_;
  std::vector<std::uint32_t> by_name_;  // the entries' places in the order of their DOS names
  std::unordered_map<std::string, std::size_t> listing_rank_;  // see SetListingOrder
  std::set<std::string> erased_;
  // After SeeOnly: the entries are the aliases', with what each one's content is.
  bool aliased_ = false;
  std::vector<EntryContent> content_;
  EntryJudge judge_;
  std::size_t judged_head_ = 0;
  std::size_t judged_tail_ = 0;
  std::unordered_map<std::string, PieceLook> copy_looks_;  // by the layer's name
  bool listed_ = false;
  struct timespec listed_mtime_ {};
  struct timespec listed_ctime_ {};
  std::uint64_t read_out_ = 0;  // bytes read out of the archive this run
  std::string failure_;
};

// The drive the run's current directory is; none until one is mounted.
void MountCurrentDrive(std::shared_ptr<PackDrive> drive);
std::shared_ptr<PackDrive> CurrentDrive();

}  // namespace platform
