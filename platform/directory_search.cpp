#include "platform/directory_search.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>

#include "platform/cp437.hpp"
#include "platform/directory_stream.hpp"
#include "platform/pack_drive.hpp"

namespace platform {
namespace {

constexpr std::size_t kNameWidth = 8;
constexpr std::size_t kExtensionWidth = 3;

// A name as DOS compares it: the name part and the extension, each upper case and padded
// with spaces to its width, without the dot.
using PaddedName = std::array<char, kNameWidth + kExtensionWidth>;

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Characters that DOS does not take in a name (besides the one dot between the parts).
bool IsDosNameChar(char c) {
  const auto byte = static_cast<std::uint8_t>(c);
  if (byte <= 32) return false;
  return std::string_view("\"*+,./:;<=>?[\\]|").find(c) == std::string_view::npos;
}

// One part of a pattern: '*' makes the rest of the part '?'; what lies behind it and
// what doesn't fit the part is dropped.
void FillPatternPart(std::string_view part, char* out, std::size_t width) {
  for (std::size_t i = 0; i < width && i < part.size(); ++i) {
    if (part[i] == '*') {
      std::fill(out + i, out + width, '?');
      return;
    }
    out[i] = UpperAscii(part[i]);
  }
}

PaddedName PaddedPattern(std::string_view pattern) {
  PaddedName padded;
  padded.fill(' ');
  const std::size_t dot = pattern.find('.');
  FillPatternPart(pattern.substr(0, dot), padded.data(), kNameWidth);
  if (dot != std::string_view::npos) {
    std::string_view extension = pattern.substr(dot + 1);
    extension = extension.substr(0, extension.find('.'));
    FillPatternPart(extension, padded.data() + kNameWidth, kExtensionWidth);
  }
  return padded;
}

// The padded form of an 8.3 name; nullopt when the name has no 8.3 form.
std::optional<PaddedName> PaddedEntryName(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > kNameWidth) return std::nullopt;
  if (dot != std::string_view::npos && (extension.empty() || extension.size() > kExtensionWidth)) {
    return std::nullopt;
  }
  if (!std::all_of(base.begin(), base.end(), IsDosNameChar) ||
      !std::all_of(extension.begin(), extension.end(), IsDosNameChar)) {
    return std::nullopt;
  }
  PaddedName padded;
  padded.fill(' ');
  std::transform(base.begin(), base.end(), padded.begin(), UpperAscii);
  std::transform(extension.begin(), extension.end(),
                 padded.begin() + static_cast<std::ptrdiff_t>(kNameWidth), UpperAscii);
  return padded;
}

}  // namespace

bool MatchesDosPattern(std::string_view pattern, std::string_view name) {
  const std::optional<PaddedName> padded_name = PaddedEntryName(name);
  if (!padded_name) return false;
  const PaddedName padded_pattern = PaddedPattern(pattern);
  for (std::size_t i = 0; i < padded_pattern.size(); ++i) {
    // '?' takes any character, and also the padding behind a shorter part.
    if (padded_pattern[i] != '?' && padded_pattern[i] != (*padded_name)[i]) return false;
  }
  return true;
}

std::optional<std::string> DosNameOf(std::string_view host_name) {
  std::optional<std::string> name = Utf8ToCp437(host_name);
  if (!name || !PaddedEntryName(*name)) return std::nullopt;
  std::transform(name->begin(), name->end(), name->begin(), UpperAscii);
  return name;
}

namespace {

// A found entry as the search keeps it until it is taken.
struct KeptEntry {
  DosName name;
  std::uint8_t attributes = 0;
};

}  // namespace

struct DirectorySearch::Stream {
  // In a host directory: its entries, read as the search goes.
  std::optional<DirectoryStream> dir;
  // On the pack drive: the matching entries, taken at the first find, each kept in place
  // (a pack may list a million).
  std::vector<KeptEntry> found;
  std::size_t next = 0;
};

std::optional<std::uint8_t> AttributesAt(int dir_fd, const char* name, std::uint64_t* size) {
  struct stat info {};
  if (::fstatat(dir_fd, name, &info, 0) != 0) return std::nullopt;
  if (size != nullptr) *size = static_cast<std::uint64_t>(info.st_size);
  std::uint8_t found = 0;
  if (S_ISDIR(info.st_mode)) {
    found = attribute::kDirectory;
  } else if (S_ISREG(info.st_mode)) {
    found = attribute::kArchive;
  } else {
    return std::nullopt;
  }
  if ((info.st_mode & S_IWUSR) == 0) found |= attribute::kReadOnly;
  return found;
}

namespace {

bool Wanted(const FoundEntry& entry, std::string_view pattern, std::uint8_t attributes) {
  if ((entry.attributes & attribute::kDirectory) != 0 &&
      (attributes & attribute::kDirectory) == 0) {
    return false;
  }
  return MatchesDosPattern(pattern, entry.name);
}

// The drive's entries that match: the pack's in its order, each seen as the layer's file
// of the same name where there is one, erased ones left out; then the layer's own files.
std::vector<KeptEntry> DriveEntries(PackDrive& drive, std::string_view pattern,
                                    std::uint8_t attributes) {
  std::vector<std::pair<FoundEntry, bool>> own;  // the layer's files, and whether placed
  DirectoryStream layer(drive.LayerFd());
  while (const dirent* entry = layer.Next()) {
    std::optional<std::string> name = DosNameOf(entry->d_name);
    if (!name) continue;
    const std::optional<std::uint8_t> found = AttributesAt(layer.Fd(), entry->d_name);
    if (found) own.push_back({FoundEntry{*std::move(name), *found}, false});
  }
  std::vector<KeptEntry> result;
  const auto keep = [&result](const FoundEntry& found) {
    result.push_back({DosName(found.name), found.attributes});
  };
  for (const PackDrive::Entry& entry : drive.Entries()) {
    if (own.empty()) {  // the common case, without a copy of the name
      if ((entry.attributes & attribute::kDirectory) != 0 &&
          (attributes & attribute::kDirectory) == 0) {
        continue;
      }
      if (!drive.IsErased(entry) && MatchesDosPattern(pattern, entry.dos_name)) {
        result.push_back({entry.dos_name, entry.attributes});
      }
      continue;
    }
    FoundEntry seen{entry.dos_name, entry.attributes};
    const auto shadow = std::find_if(own.begin(), own.end(), [&](const auto& file) {
      return !file.second && file.first.name == entry.dos_name;
    });
    if (shadow != own.end()) {
      shadow->second = true;
      seen = shadow->first;
    } else if (drive.IsErased(entry)) {
      continue;
    }
    if (Wanted(seen, pattern, attributes)) keep(seen);
  }
  for (auto& [file, placed] : own) {
    if (!placed && Wanted(file, pattern, attributes)) keep(file);
  }
  result.shrink_to_fit();
  return result;
}

}  // namespace

DirectorySearch::DirectorySearch() = default;
DirectorySearch::~DirectorySearch() = default;

bool DirectorySearch::FindFirst(const DosDirectory& dir, std::string_view pattern,
                                std::uint8_t attributes) {
  stream_.reset();
  entry_ = FoundEntry{};
  pattern_ = std::string(pattern);
  attributes_ = attributes;
  if (PackDrive* drive = dir.Drive()) {
    stream_ = std::make_unique<Stream>();
    stream_->found = DriveEntries(*drive, pattern_, attributes_);
    return FindNext();
  }
  stream_ = std::make_unique<Stream>();
  stream_->dir.emplace(dir.RootFd());
  return FindNext();
}

// Entries are taken as what they are after symbolic links are followed: a link to a file
// is a file, a link to a directory a directory, and a link that leads nowhere is passed
// over. Only files and directories are delivered; pipes, sockets and devices have no DOS
// form. A directory entry whose state can't be read is passed over.
bool DirectorySearch::FindNext() {
  if (!stream_) return false;
  if (!stream_->dir) {
    if (stream_->next == stream_->found.size()) {
      stream_.reset();
      return false;
    }
    const KeptEntry& kept = stream_->found[stream_->next++];
    entry_ = FoundEntry{std::string(kept.name), kept.attributes};
    return true;
  }
  DirectoryStream& dir = *stream_->dir;
  while (const dirent* entry = dir.Next()) {
    std::optional<std::string> dos_name = DosNameOf(entry->d_name);
    if (!dos_name || !MatchesDosPattern(pattern_, *dos_name)) continue;
    const std::optional<std::uint8_t> found = AttributesAt(dir.Fd(), entry->d_name);
    if (!found) continue;
    if ((*found & attribute::kDirectory) != 0 && (attributes_ & attribute::kDirectory) == 0) {
      continue;
    }
    entry_ = FoundEntry{*std::move(dos_name), *found};
    return true;
  }
  stream_.reset();
  return false;
}

}  // namespace platform
