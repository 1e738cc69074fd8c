#pragma once
// The entries of an archive's pack, made from its headers in the archive's order: only
// regular files and folders count, under the last component of their names (absolute
// names, "." and ".." dropped), and the pack is the archive's root, or its one top folder
// when the root holds that folder and nothing else. The same for every reader of
// archives, so that a ZIP lists alike through its directory or through libarchive.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive_pack.hpp"

namespace platform {

class ArchiveListing {
 public:
  // The entries' names go to `names`.
  explicit ArchiveListing(NameArena& names) : names_(names) {}
  enum class Type { kFile, kFolder, kOther };  // kOther: links, devices, hard links
  // Room for `headers` headers, when the archive says how many it holds.
  void Expect(std::size_t headers);
  // The header at `header` (its place among the archive's headers).
  void Add(std::string_view path, Type type, std::uint64_t size, std::size_t header);
  // The pack's entries: its folders first, then its files.
  std::vector<ArchiveEntry> Entries();

 private:
  // The folder's place in folders_, added when new.
  std::size_t AddFolder(std::vector<std::string> parts);

  NameArena& names_;
  // The files, with what decides whether each is in the pack: how deep it lies (1, 2, or
  // 3 for deeper) and, at depth 2, its folder at the root (the folder's place in
  // folders_). Kept apart, so that the files become the entries where they are.
  std::vector<ArchiveEntry> files_;
  std::vector<std::uint32_t> tops_;
  std::vector<std::uint8_t> depths_;
  // The folders at the two levels that may be the pack, named or implied by deeper names.
  std::vector<std::vector<std::string>> folders_;
  std::map<std::vector<std::string>, std::size_t> folder_places_;
  bool root_has_files_ = false;
};

}  // namespace platform
