// The pack drive: BuildList of 100,000 files in a ZIP against the same files in a
// directory (both through the drive, run in turns, medians and their ratio); opening one
// small file inside a large ZIP (64 MiB and 1 GiB) with the bytes read from the archive
// and the growth of peak memory, which must not follow the archive's size.

#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_support.hpp"
#include "packdata/pack_files.hpp"
#include "platform/dos_file.hpp"
#include "platform/pack_drive.hpp"
#include "platform/pc.hpp"
#include "viewer/file_list.hpp"
#include "viewer/viewer_state.hpp"

namespace {

constexpr int kListFiles = 100000;

std::string FileName(int n) {
  std::array<char, 16> name{};
  std::snprintf(name.data(), name.size(), "F%07d.ZAR", n);
  return name.data();
}

// Writes a ZIP of stored entries: `files` empty art files, then `filler_bytes` in one
// entry and ART.ZAR when there is filler.
void WriteZip(const std::string& path, int files, std::uint64_t filler_bytes) {
  archive* out = archive_write_new();
  archive_write_set_format_zip(out);
  archive_write_set_options(out, "zip:compression=store");
  if (archive_write_open_filename(out, path.c_str()) != ARCHIVE_OK) {
    throw std::runtime_error("cannot write " + path);
  }
  const auto add = [&](const std::string& name, std::uint64_t size, char fill) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(size));
    archive_write_header(out, entry);
    const std::string block(1 << 20, fill);
    for (std::uint64_t done = 0; done < size; done += block.size()) {
      archive_write_data(out, block.data(), std::min<std::uint64_t>(block.size(), size - done));
    }
    archive_entry_free(entry);
  };
  for (int i = 0; i < files; ++i) add(FileName(i), 0, 0);
  if (filler_bytes > 0) {
    add("FILLER.BIN", filler_bytes, 'x');
    add("ART.ZAR", 64, 'a');
  }
  archive_write_close(out);
  archive_write_free(out);
}

// Bytes this process has read through read calls so far (/proc/self/io, rchar).
std::uint64_t BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

struct Machine {
  explicit Machine(const std::string& pack)
      : drive(std::make_shared<platform::PackDrive>(pack)),
        pc(host, platform::DosDirectory(drive)) {
    state.ListFile.Assign(pc.Dos(), packdata::kListFileName);
    state.GroupMask.fill(0);
    state.GroupMask[0] = 1;
  }
  std::shared_ptr<platform::PackDrive> drive;
  bench::QuietHost host;
  platform::Pc pc;
  viewer::ViewerState state;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double MillisecondsOf(Machine& machine) {
  const auto start = std::chrono::steady_clock::now();
  viewer::BuildList(machine.pc.Dos(), machine.state);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// One small entry of a large stored ZIP opened and read: the archive's bytes read and the
// growth of peak memory, for archives of 64 MiB and 1 GiB.
void BM_OpenOneFileInALargeZip(benchmark::State& state) {
  const std::uint64_t archive_mib = static_cast<std::uint64_t>(state.range(0));
  bench::ScratchDir scratch;
  const std::string path = scratch.Path() + "/big.zip";
  WriteZip(path, 100, archive_mib << 20);
  double read_mib = 0;
  double peak_growth_kib = 0;
  for (auto _ : state) {
    bench::ResetPeak();
    const std::int64_t peak_before = bench::PeakResidentKiB();
    const std::uint64_t read_before = BytesReadSoFar();
    Machine machine(path);
    platform::DosFile file;
    file.Open(machine.pc.Dos(), "ART.ZAR", platform::FileAccess::kReadOnly);
    std::array<std::uint8_t, 64> bytes{};
    if (file.Read(bytes) != bytes.size() || bytes[0] != 'a') state.SkipWithError("wrong bytes");
    read_mib = static_cast<double>(BytesReadSoFar() - read_before) / (1 << 20);
    peak_growth_kib = static_cast<double>(bench::PeakResidentKiB() - peak_before);
  }
  state.counters["archive_MiB"] = static_cast<double>(archive_mib);
  state.counters["read_MiB"] = read_mib;
  state.counters["peak_growth_KiB"] = peak_growth_kib;
}
BENCHMARK(BM_OpenOneFileInALargeZip)
    ->Arg(64)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The large entry itself read out of the ZIP (into the private layer): peak memory must
// not grow with the entry's size either.
void BM_ReadOutALargeEntry(benchmark::State& state) {
  const std::uint64_t entry_mib = static_cast<std::uint64_t>(state.range(0));
  bench::ScratchDir scratch;
  const std::string path = scratch.Path() + "/big.zip";
  WriteZip(path, 0, entry_mib << 20);
  double peak_growth_kib = 0;
  for (auto _ : state) {
    bench::ResetPeak();
    const std::int64_t peak_before = bench::PeakResidentKiB();
    Machine machine(path);
    platform::DosFile file;
    file.Open(machine.pc.Dos(), "FILLER.BIN", platform::FileAccess::kReadOnly);
    if (file.Size() != entry_mib << 20) state.SkipWithError("wrong size");
    peak_growth_kib = static_cast<double>(bench::PeakResidentKiB() - peak_before);
  }
  state.counters["entry_MiB"] = static_cast<double>(entry_mib);
  state.counters["peak_growth_KiB"] = peak_growth_kib;
}
BENCHMARK(BM_ReadOutALargeEntry)->Arg(16)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same 100,000 names as a directory and as a ZIP, built in turns.
void BM_BuildListZipAgainstDirectory(benchmark::State& state) {
  static bench::ScratchDir scratch;
  static const bool made = [] {
    const std::string dir = scratch.Path() + "/pack";
    ::mkdir(dir.c_str(), 0755);
    for (int i = 0; i < kListFiles; ++i) {
      const int fd = ::open((dir + "/" + FileName(i)).c_str(), O_CREAT | O_WRONLY, 0644);
      if (fd >= 0) ::close(fd);
    }
    WriteZip(scratch.Path() + "/pack.zip", kListFiles, 0);
    return true;
  }();
  (void)made;
  // The first builds take the listings (reading the directory, or the ZIP's central
  // directory) and grow the buffers.
  const auto start = std::chrono::steady_clock::now();
  Machine directory(scratch.Path() + "/pack");
  const double directory_first_ms = MillisecondsOf(directory);
  const auto between = std::chrono::steady_clock::now();
  Machine zip(scratch.Path() + "/pack.zip");
  const double zip_first_ms = MillisecondsOf(zip);
  const auto end = std::chrono::steady_clock::now();
  state.counters["directory_first_ms"] =
      std::chrono::duration<double, std::milli>(between - start).count();
  state.counters["zip_first_ms"] = std::chrono::duration<double, std::milli>(end - between).count();
  state.counters["first_zip_over_directory"] =
      state.counters["zip_first_ms"] / state.counters["directory_first_ms"];
  (void)directory_first_ms;
  (void)zip_first_ms;
  std::vector<double> directory_ms;
  std::vector<double> zip_ms;
  for (auto _ : state) {
    directory_ms.push_back(MillisecondsOf(directory));
    zip_ms.push_back(MillisecondsOf(zip));
  }
  state.counters["directory_ms"] = Median(directory_ms);
  state.counters["zip_ms"] = Median(zip_ms);
  state.counters["zip_over_directory"] = Median(zip_ms) / Median(directory_ms);
  if (directory.state.FileCount != zip.state.FileCount) state.SkipWithError("lists differ");
}
BENCHMARK(BM_BuildListZipAgainstDirectory)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
