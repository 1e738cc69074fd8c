#include "platform/directory_search.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>

#include "platform/cp437.hpp"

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

struct DirectorySearch::Stream {
  struct Closer {
    void operator()(DIR* stream) const { ::closedir(stream); }
  };
  std::unique_ptr<DIR, Closer> dir;
};

DirectorySearch::DirectorySearch() = default;
DirectorySearch::~DirectorySearch() = default;

bool DirectorySearch::FindFirst(const DosDirectory& dir, std::string_view pattern,
                                std::uint8_t attributes) {
  stream_.reset();
  entry_ = FoundEntry{};
  pattern_ = std::string(pattern);
  attributes_ = attributes;
  DIR* handle = ::opendir(dir.Root().c_str());
  if (handle == nullptr) return false;
  stream_ = std::make_unique<Stream>();
  stream_->dir.reset(handle);
  return FindNext();
}

// Entries are taken as what they are after symbolic links are followed: a link to a file
// is a file, a link to a directory a directory, and a link that leads nowhere is passed
// over. Only files and directories are delivered; pipes, sockets and devices have no DOS
// form. A directory entry whose state can't be read is passed over.
bool DirectorySearch::FindNext() {
  if (!stream_) return false;
  DIR* dir = stream_->dir.get();
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view host_name(entry->d_name);
    if (host_name == "." || host_name == "..") continue;
    std::optional<std::string> dos_name = DosNameOf(host_name);
    if (!dos_name || !MatchesDosPattern(pattern_, *dos_name)) continue;
    struct stat info {};
    if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) != 0) continue;
    std::uint8_t found = 0;
    if (S_ISDIR(info.st_mode)) {
      if ((attributes_ & attribute::kDirectory) == 0) continue;
      found = attribute::kDirectory;
    } else if (S_ISREG(info.st_mode)) {
      found = attribute::kArchive;
    } else {
      continue;
    }
    if ((info.st_mode & S_IWUSR) == 0) found |= attribute::kReadOnly;
    entry_ = FoundEntry{*std::move(dos_name), found};
    return true;
  }
  stream_.reset();
  return false;
}

}  // namespace platform
