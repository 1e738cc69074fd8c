#pragma once
// What the benchmark programs share: a quiet host with a virtual clock, scratch
// directories, art-shaped byte streams from a fixed seed, packs written on the fly, the
// demo pack's art files, and the process's memory figures.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host.hpp"
#include "tests/support/temp_dir.hpp"

namespace bench {

// No screen, no keys, a virtual clock that jumps to every deadline: the program's waits
// cost nothing, so a benchmark times its work alone. A wait for a key that never comes
// is a fault of the benchmark and throws.
class QuietHost final : public platform::Host {
 public:
  std::uint64_t NowMicros() override { return now_micros_; }
  std::uint64_t TimeOfDayMicros() override { return 12ull * 3600 * 1000000 + now_micros_; }
  void SleepUntil(std::uint64_t deadline_micros) override;
  void WaitForKeys(platform::Keyboard& keyboard, std::uint64_t deadline_micros) override;

 private:
  std::uint64_t now_micros_ = 0;
};

// A fresh directory under $ZARNE_BENCH_DIR (else the system's temporary directory),
// removed with everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  const std::string& Path() const { return path_; }

 private:
  test_support::TempDir dir_;
  std::string path_ = dir_.Str();
};

// `size` bytes shaped like ANSI art of the 1990s: CR LF lines of about 80 columns, a
// colour change every few characters, cursor forward moves, block and shade glyphs, some
// save, restore and up moves. The same seed gives the same bytes.
std::vector<std::uint8_t> ArtStream(std::size_t size, std::uint32_t seed);

// The art files (names with one of the ten groups' extensions) of `directory`, sorted.
std::vector<std::filesystem::path> ArtFilesIn(const std::filesystem::path& directory);
// The bytes a display of the file sends: everything before its first byte 26.
std::vector<std::uint8_t> ArtBytes(const std::filesystem::path& file);

void WriteFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);
void WriteFile(const std::filesystem::path& file, const std::string& text);

struct PackOptions {
  int art_files = 40;                // generated "ARTnnnnn.ZAR" files ...
  std::size_t art_bytes = 8 * 1024;  // ... of this many bytes each
  bool copy_demo_pack = true;        // the demo pack's art files too, where there are any
  int records = 100;                 // info records, for the first generated files
  std::string news;                  // the plain news text
};
// Writes a pack into `directory`: art files, "ZARNE.DAT" and "ZARNE.TRN" encrypted.
void WritePack(const std::string& directory, const PackOptions& options);
// A plain database of `count` records, keys "Fnnnnnnn.ZAR"-shaped, `last_key` last.
std::vector<std::uint8_t> PlainDatabase(int count, const std::string& last_key);
// A news text that scrolls for minutes without reaching its end.
std::string LongNews();

// A finished child process: its exit code (128 + the signal when killed), its peak
// resident memory and the CPU time it used (user and system), from wait4.
struct ChildRun {
  int exit_code = -1;
  long maxrss_kib = 0;
  double cpu_ms = 0;
  double wall_ms = 0;
};
// Runs `binary` with `args` in `directory`, its output and errors to /dev/null.
ChildRun RunChild(const std::string& binary, const std::string& directory,
                  const std::vector<std::string>& args);

// Resident and peak resident memory of this process in KiB; ResetPeak starts a new peak.
std::int64_t ResidentKiB();
std::int64_t PeakResidentKiB();
void ResetPeak();

}  // namespace bench
