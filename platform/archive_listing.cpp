#include "platform/archive_listing.hpp"

#include <algorithm>

namespace platform {
namespace {

// The components of an entry's path that name something: no empty ones, "." or "..".
std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (!part.empty() && part != "." && part != "..") parts.push_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

}  // namespace

std::size_t ArchiveListing::AddFolder(std::vector<std::string> parts) {
  const auto [found, added] = folder_places_.emplace(parts, folders_.size());
  if (added) folders_.push_back(std::move(parts));
  return found->second;
}

void ArchiveListing::Add(std::string_view path, Type type, std::uint64_t size, std::size_t header) {
  const std::vector<std::string_view> parts = Components(path);
  if (parts.empty()) return;
  // A NUL inside a name (a ZIP's names are counted, not ended) names nothing that can be
  // opened: the header is passed over.
  if (path.find('\0') != std::string_view::npos) return;
  std::uint32_t top = 0;
  for (std::size_t depth = 1; depth < parts.size() && depth <= 2; ++depth) {
    const std::size_t place =
        AddFolder({parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(depth)});
    if (depth == 1) top = static_cast<std::uint32_t>(place);
  }
  if (type == Type::kFolder) {
    if (parts.size() <= 2) AddFolder({parts.begin(), parts.end()});
    return;
  }
  if (parts.size() == 1) root_has_files_ = true;
  if (type != Type::kFile) return;
  files_.push_back({names_.Add(parts.back()), size, static_cast<std::uint32_t>(header), false});
  tops_.push_back(top);
  depths_.push_back(static_cast<std::uint8_t>(std::min<std::size_t>(parts.size(), 3)));
}

void ArchiveListing::Expect(std::size_t headers) {
  files_.reserve(headers);
  tops_.reserve(headers);
  depths_.reserve(headers);
}

std::vector<ArchiveEntry> ArchiveListing::Entries() {
  // One top folder and nothing else at the root: its entries are the pack.
  std::size_t top = 0;
  std::size_t root_folders = 0;
  for (std::size_t place = 0; place < folders_.size(); ++place) {
    if (folders_[place].size() == 1) {
      ++root_folders;
      top = place;
    }
  }
  const bool one_top_folder = root_folders == 1 && !root_has_files_;
  const std::size_t depth = one_top_folder ? 2 : 1;
  // The pack's folders first, then its files, moved up over the ones left out.
  std::vector<ArchiveEntry> folders;
  for (const auto& folder : folders_) {
    if (folder.size() == depth && (!one_top_folder || folder.front() == folders_[top].front())) {
      folders.push_back({names_.Add(folder.back()), 0, 0, true});
    }
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (depths_[i] == depth && (!one_top_folder || tops_[i] == top)) files_[kept++] = files_[i];
  }
  tops_ = {};
  depths_ = {};
  files_.resize(kept);
  files_.insert(files_.begin(), folders.begin(), folders.end());
  std::vector<ArchiveEntry> entries = std::move(files_);
  files_ = {};
  return entries;
}

}  // namespace platform
