#pragma once
// The DOS directory search of the current directory: find first with a pattern and an
// attribute mask, then find next. Wildcards (* and ?) match case-insensitively as DOS
// matches 8.3 names; names are delivered upper case in 8.3 form, in the order of the
// directory. Entries whose names do not fit 8.3 are passed over. Directories (attribute
// 0x10) are delivered only when the mask asks for them; "." and ".." never are.
// Entries are read one at a time: memory does not grow with the directory.
// Attributes come from the host: 0x10 for a directory, 0x20 for a file, 0x01 added when
// the owner may not write. Symbolic links count as what they lead to; a link that leads
// nowhere, pipes, sockets and devices are passed over.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_directory.hpp"

namespace platform {

namespace attribute {
inline constexpr std::uint8_t kReadOnly = 0x01;
inline constexpr std::uint8_t kHidden = 0x02;
inline constexpr std::uint8_t kSystem = 0x04;
inline constexpr std::uint8_t kVolumeLabel = 0x08;
inline constexpr std::uint8_t kDirectory = 0x10;
inline constexpr std::uint8_t kArchive = 0x20;
inline constexpr std::uint8_t kAnyEntry = 0x3F;
}  // namespace attribute

struct FoundEntry {
  std::string name;  // upper case, 8.3, code page 437
  std::uint8_t attributes = 0;
};

// Whether a DOS name (8.3) matches a DOS pattern, case-insensitively. The name part and
// the extension are matched apart, each padded with spaces: '?' takes any character or
// the padding, '*' makes the rest of its part '?'. A pattern without a dot has an empty
// extension ("*" takes only names without one); "*.*" takes every name. A name with no
// 8.3 form matches nothing.
bool MatchesDosPattern(std::string_view pattern, std::string_view name);
// The 8.3 form of a host file name (UTF-8), upper case, if it has one: code page 437
// characters that DOS takes in names, 1 to 8 of them, then maybe a dot and 1 to 3 more.
std::optional<std::string> DosNameOf(std::string_view host_name);

// The DOS attributes of the host entry `name` in the directory `dir_fd`, after links: a
// directory, or a regular file (archive bit), read-only where its owner can't write it;
// nullopt for what has no DOS form (a link leading nowhere, a pipe, a socket, a device).
// `size`, when given, gets the entry's size in bytes.
std::optional<std::uint8_t> AttributesAt(int dir_fd, const char* name,
                                         std::uint64_t* size = nullptr);

class DirectorySearch {
 public:
  DirectorySearch();
  ~DirectorySearch();
  DirectorySearch(const DirectorySearch&) = delete;
  DirectorySearch& operator=(const DirectorySearch&) = delete;

  // False when nothing matches (or the directory can't be read): not an error.
  bool FindFirst(const DosDirectory& dir, std::string_view pattern, std::uint8_t attributes);
  bool FindNext();
  const FoundEntry& Entry() const { return entry_; }

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
  std::string pattern_;
  std::uint8_t attributes_ = 0;
  FoundEntry entry_;
};

}  // namespace platform
