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

void ArchiveListing::Add(std::string_view path, Type type, std::uint64_t size,
                         std::size_t header) {
  const std::vector<std::string_view> parts = Components(path);
  if (parts.empty()) return;
  std::size_t top = 0;
  for (std::size_t depth = 1; depth < parts.size() && depth <= 2; ++depth) {
    const std::size_t place = AddFolder({parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(depth)});
    if (depth == 1) top = place;
  }
  if (type == Type::kFolder) {
    if (parts.size() <= 2) AddFolder({parts.begin(), parts.end()});
    return;
  }
  if (parts.size() == 1) root_has_files_ = true;
  if (type != Type::kFile) return;
  files_.push_back({{std::string(parts.back()), size, header, false},
                    top,
                    static_cast<std::uint8_t>(std::min<std::size_t>(parts.size(), 3))});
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
  std::vector<ArchiveEntry> entries;
  for (const auto& folder : folders_) {
    if (folder.size() == depth && (!one_top_folder || folder.front() == folders_[top].front())) {
      entries.push_back({folder.back(), 0, 0, true});
    }
  }
  for (Listed& listed : files_) {
    if (listed.depth == depth && (!one_top_folder || listed.top == top)) {
      entries.push_back(std::move(listed.entry));
    }
  }
  files_.clear();
  return entries;
}

}  // namespace platform
