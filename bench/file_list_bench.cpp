// The file list with 100,000 files in one group: BuildList, and one scroll step at the
// list's end (the window reloaded from the list file, drawn, and the info looked up); the
// info lookup alone with 10,000 records.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/bench_support.hpp"
#include "packdata/info_record.hpp"
#include "packdata/pack_files.hpp"
#include "platform/pc.hpp"
#include "viewer/browser.hpp"
#include "viewer/file_list.hpp"
#include "viewer/info_panel.hpp"
#include "viewer/viewer_state.hpp"

namespace {

constexpr int kListFiles = 100000;
constexpr int kInfoRecords = 10000;
constexpr std::string_view kDatabase = "ZARNE.TMP";

// The list file's name on the Linux side: its byte 0xC2 is stored as UTF-8 U+252C.
std::string ListFileHostName() { return "ZARNE000.\u252Cmp"; }

std::string FileName(int n) {
  std::array<char, 16> name{};
  std::snprintf(name.data(), name.size(), "F%07d.ZAR", n);
  return name.data();
}

// A pack directory with `files` empty art files of group 1 and a plain database of
// `records` records, the last of which describes the list's last file.
struct Pack {
  bench::ScratchDir dir;
  bench::QuietHost host;
  std::unique_ptr<platform::Pc> pc;
  viewer::ViewerState state;

  Pack(int files, int records) {
    for (int i = 0; i < files; ++i) {
      const std::string path = dir.Path() + "/" + FileName(i);
      const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
      if (fd < 0) throw std::runtime_error("cannot create " + path);
      ::close(fd);
    }
    const std::string last_key(packdata::FileKeyOf(FileName(files - 1)).View());
    bench::WriteFile(dir.Path() + "/" + std::string(kDatabase),
                     bench::PlainDatabase(records, last_key));
    pc = std::make_unique<platform::Pc>(host, dir.Path());
    state.InfoFile.Assign(pc->Dos(), kDatabase);
    state.ListFile.Assign(pc->Dos(), packdata::kListFileName);
    state.GroupMask.fill(0);
    state.GroupMask[0] = 1;
    state.CurrentLine = 1;
    state.CurrentIndex = 1;
  }
};

Pack& BigList() {
  static Pack pack(kListFiles, kInfoRecords);
  return pack;
}

void BM_BuildList(benchmark::State& state) {
  Pack& pack = BigList();
  viewer::BuildList(pack.pc->Dos(), pack.state);  // the first build grows the buffers
  const std::int64_t resident_before = bench::ResidentKiB();
  for (auto _ : state) viewer::BuildList(pack.pc->Dos(), pack.state);
  state.counters["files"] = pack.state.FileCount - 1;
  state.counters["rss_growth_KiB"] = static_cast<double>(bench::ResidentKiB() - resident_before);
  if (pack.state.FileCount - 1 != kListFiles) state.SkipWithError("BuildList missed files");
}

// Down at the window's last row with the highlight one before the list's last file.
void PrepareLastScroll(viewer::ViewerState& state) {
  state.CurrentLine = viewer::kWindowEntries;
  state.CurrentIndex = state.FileCount - 2;
}

void BM_ScrollStepAtEnd(benchmark::State& state) {
  Pack& pack = BigList();
  viewer::BuildList(pack.pc->Dos(), pack.state);
  for (auto _ : state) {
    PrepareLastScroll(pack.state);
    viewer::ScrollDown(*pack.pc, pack.state);
  }
  // The window ends with the list file's last line (the directory's order, not the names').
  std::ifstream list(pack.dir.Path() + "/" + ListFileHostName());
  std::string line;
  std::string last_line;
  while (std::getline(list, line)) last_line = line;
  const std::string shown(pack.state.ListWindow[viewer::kWindowEntries - 1].View());
  if (last_line.substr(0, shown.size()) != shown || shown.size() != 12 ||
      pack.state.CurrentIndex != pack.state.FileCount - 1) {
    state.SkipWithError(("the window's last entry is " + shown).c_str());
  }
}

void BM_LoadWindowAtEnd(benchmark::State& state) {
  Pack& pack = BigList();
  viewer::BuildList(pack.pc->Dos(), pack.state);
  for (auto _ : state)
    viewer::LoadWindow(pack.state, pack.state.FileCount - 1 - viewer::kWindowEntries);
}

Pack& Database() {
  static Pack pack(1, kInfoRecords);
  return pack;
}

void BM_LookupInfo(benchmark::State& state) {
  Pack& pack = Database();
  viewer::BuildList(pack.pc->Dos(), pack.state);  // the one file, whose record is last
  pack.state.CurrentLine = 1;
  for (auto _ : state) viewer::LookupInfo(*pack.pc, pack.state);
  // The match shows the description's colour at column 33 of row 23.
  if (pack.pc->Screen().Character(33, 23) != 'A') state.SkipWithError("no record was shown");
  state.counters["records"] = kInfoRecords;
}

}  // namespace

BENCHMARK(BM_BuildList)->Name("file_list/build_list_100000")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollStepAtEnd)
    ->Name("file_list/scroll_step_at_end_100000")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWindowAtEnd)
    ->Name("file_list/load_window_at_end_100000")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupInfo)->Name("info/lookup_10000_records")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
