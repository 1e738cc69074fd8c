#include "hosts/terminal/terminfo_entry.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace terminal {
namespace {

// bce's place among the boolean capabilities of the compiled format (term(5)).
constexpr std::size_t kBackColorErase = 28;
constexpr int kHeaderBytes = 12;
// The legacy format's magic and the one with 32-bit numbers; the header is the same.
constexpr int kMagic16 = 0432;
constexpr int kMagic32 = 01036;
// Entries are a few KiB; a larger file is no entry.
constexpr std::size_t kMostBytes = 1 << 16;

int Short(const std::uint8_t* bytes) { return bytes[0] | (bytes[1] << 8); }

// A name as terminfo names entries: printable, no path separator, not hidden.
bool CouldBeEntryName(std::string_view term) {
  if (term.empty() || term.size() > 128 || term.front() == '.') return false;
  for (const char c : term) {
    if (c == '/' || c <= ' ' || c > '~') return false;
  }
  return true;
}

// An open file, closed on every way out.
class OpenFile {
 public:
  explicit OpenFile(const std::string& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)) {}
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
};

// A regular file's bytes (nothing else is read: a FIFO there would hang the start).
std::optional<std::vector<std::uint8_t>> ReadEntry(const std::string& path) {
  const OpenFile file(path);
  const int fd = file.Fd();
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) > kMostBytes) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

// The boolean of `index` in an entry; nullopt for bytes that are no entry.
std::optional<bool> BooleanAt(const std::vector<std::uint8_t>& entry, std::size_t index) {
  if (entry.size() < kHeaderBytes) return std::nullopt;
  const int magic = Short(entry.data());
  if (magic != kMagic16 && magic != kMagic32) return std::nullopt;
  const int names = Short(entry.data() + 2);
  const int booleans = Short(entry.data() + 4);
  if (names < 0 || booleans < 0 || names > 0x7FFF || booleans > 0x7FFF) return std::nullopt;
  const std::size_t first = kHeaderBytes + static_cast<std::size_t>(names);
  if (entry.size() < first + static_cast<std::size_t>(booleans)) return std::nullopt;
  if (index >= static_cast<std::size_t>(booleans)) return false;  // not listed: absent
  return entry[first + index] == 1;
}

}  // namespace

std::vector<std::string> TerminfoDirectories(const char* terminfo, const char* home,
                                             const char* terminfo_dirs) {
  const std::array<std::string, 3> system = {"/etc/terminfo", "/lib/terminfo",
                                             "/usr/share/terminfo"};
  std::vector<std::string> directories;
  if (terminfo != nullptr && *terminfo != '\0') directories.emplace_back(terminfo);
  if (home != nullptr && *home != '\0') directories.push_back(std::string(home) + "/.terminfo");
  if (terminfo_dirs != nullptr) {
    const std::string_view list(terminfo_dirs);
    for (std::size_t start = 0; start <= list.size();) {
      const std::size_t end = std::min(list.find(':', start), list.size());
      const std::string_view one = list.substr(start, end - start);
      if (one.empty()) {
        directories.insert(directories.end(), system.begin(), system.end());
      } else {
        directories.emplace_back(one);
      }
      start = end + 1;
    }
  }
  directories.insert(directories.end(), system.begin(), system.end());
  return directories;
}

std::optional<bool> HasBackgroundColourErase(std::string_view term,
                                             const std::vector<std::string>& directories) {
  if (!CouldBeEntryName(term)) return std::nullopt;
  const std::string name(term);
  std::array<char, 3> hex{};
  std::snprintf(hex.data(), hex.size(), "%02x", static_cast<unsigned char>(name.front()));
  for (const std::string& directory : directories) {
    // Entries lie under their first letter, or (on some systems) its hex code.
    for (const std::string& sub : {std::string(1, name.front()), std::string(hex.data())}) {
      if (const auto entry = ReadEntry(directory + '/' + sub + '/' + name)) {
        if (const auto bce = BooleanAt(*entry, kBackColorErase)) return bce;
      }
    }
  }
  return std::nullopt;
}

}  // namespace terminal
