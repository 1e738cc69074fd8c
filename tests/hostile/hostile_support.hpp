#pragma once
// Hostile packs: big generated files, the zarneview program run as a child process (with
// a file size limit or without root rights where a case needs it) and its peak memory.

#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/viewer/viewer_fixture.hpp"

namespace hostile_test {

inline constexpr std::uint64_t kMiB = 1024 * 1024;

// ZARNE_HOSTILE_FULL=1 asks for the full sizes (256 MiB files, 100,000 files); the quick
// sizes keep every case within a few seconds, under the sanitizers too.
bool FullSize();
// The size of the big art, news and database files.
std::uint64_t BigFileBytes();
// The number of art files of the crowded pack.
int ManyFileCount();

// Writes `lead`, then `total_bytes` bytes of `pattern` over and over (the last copy cut
// short) to `path`.
void WriteRepeated(const std::filesystem::path& path, std::string_view pattern,
                   std::uint64_t total_bytes, std::string_view lead = {});
// The encrypted layout with the identity table (marker, table, then the plain bytes),
// written in pieces: `plain_pattern` repeated to `plain_bytes` bytes, then `plain_tail`.
void WriteEncryptedRepeated(const std::filesystem::path& path, std::string_view plain_pattern,
                            std::uint64_t plain_bytes, std::string_view plain_tail = {});

// A file's size and a 64-bit digest of its bytes; files are unchanged when both are.
struct FileDigest {
  std::uint64_t size = 0;
  std::uint64_t hash = 0;
  friend bool operator==(const FileDigest&, const FileDigest&) = default;
};
FileDigest DigestOf(const std::filesystem::path& path);

// The entry names of a directory, sorted (host names, bytes as stored).
std::vector<std::string> NamesIn(const std::filesystem::path& dir);

// How the child runs.
struct ChildLimits {
  std::optional<rlim_t> file_size_bytes;  // RLIMIT_FSIZE, with SIGXFSZ ignored
  bool unprivileged = false;              // as the user nobody, so permissions hold
  std::vector<std::string> args;          // more arguments after the key script
  std::string layer_parent;               // where the private layer goes ($TMPDIR)
};

struct ChildRun {
  int exit_code = -1;  // -1 when the child did not exit by itself
  std::string dumps;   // standard output: the headless host's dumps
  std::string error;   // standard error
  long peak_rss_kib = 0;
  double seconds = 0;
};

// `zarneview --headless --keys KEYS` run in `dir`, its dumps read from its standard output.
// Run as nobody, the programs are started from copies in a directory anyone may read, so
// that it works wherever the checkout lies.
ChildRun RunViewerBinary(const std::filesystem::path& dir, std::string_view keys,
                         const ChildLimits& limits = {});

// Prints one line of figures for the hand-run full-size mode (and for the curious); a
// size of 0 is left out.
void ReportFigures(std::string_view what, std::uint64_t bytes, const ChildRun& run);

// Whether any row of the screen holds `text` (UTF-8).
bool ScreenHolds(const viewer_test::Screen& screen, std::string_view text);

// The last dump of a run; fails the calling test when there is none.
viewer_test::Screen LastScreen(std::string_view dumps);

}  // namespace hostile_test
