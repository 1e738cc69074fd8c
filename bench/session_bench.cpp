// A whole headless session of the zarneview binary on a generated pack (the demo pack's
// art files too, where there are any): moves, F1, displays of files, F2 openings, then
// Esc. Each session is its own process. In each repetition three run one after the
// other: the session of N keys; a session of no keys but the Esc, whose time is the
// start-up and shutdown that the time per key leaves out; and a session whose script is
// as long as the N keys' but holds only snaps (dumps to /dev/null) and the Esc, whose
// peak memory (getrusage's ru_maxrss of the child) is what the script itself costs, so
// that the memory figure is the program's beyond its script.

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.hpp"

namespace {

// 31 keys: 15 down (the window scrolls), 3 up, F1 three times (back to FAST), a display
// and its end prompt, one down and another display, then the group dialog with one group
// switched on and off again (the list is built anew).
constexpr std::string_view kCycle =
    "down down down down down down down down down down down down down down down "
    "up up up f1 f1 f1 enter space down enter space f2 down space space esc";
constexpr int kCycleKeys = 31;

struct SessionPack {
  bench::ScratchDir dir;
  SessionPack() {
    bench::PackOptions options;
    options.news = bench::LongNews();
    bench::WritePack(dir.Path(), options);
  }
};

SessionPack& Pack() {
  static SessionPack pack;
  return pack;
}

// Writes the script for about `keys` keys; returns the exact number of keys in it.
int WriteScript(const std::string& path, int keys) {
  const int cycles = (keys + kCycleKeys / 2) / kCycleKeys;
  std::string script;
  for (int i = 0; i < cycles; ++i) (script += kCycle) += "\n";
  script += "esc\n";
  bench::WriteFile(path, script);
  return cycles * kCycleKeys + 1;
}

// As many tokens as `tokens`, all snaps but the final Esc.
void WriteSnapScript(const std::string& path, int tokens) {
  std::string script;
  for (int i = 1; i < tokens; ++i) script += i % 16 == 0 ? "snap\n" : "snap ";
  script += "esc\n";
  bench::WriteFile(path, script);
}

bench::ChildRun RunViewer(const std::string& directory, const std::string& script,
                          const std::string& dump) {
  return bench::RunChild(ZARNE_BINARY, directory,
                         {"--headless", "--keys", "@" + script, "--dump", dump});
}

void BM_Session(benchmark::State& state) {
  SessionPack& pack = Pack();
  const std::string script = pack.dir.Path() + "/keys.txt";
  const std::string esc_only = pack.dir.Path() + "/esc.txt";
  const std::string snaps = pack.dir.Path() + "/snaps.txt";
  const std::string dump = pack.dir.Path() + "/dump.txt";
  const int keys = WriteScript(script, static_cast<int>(state.range(0)));
  bench::WriteFile(esc_only, std::string("esc\n"));
  WriteSnapScript(snaps, keys);
  bench::ChildRun session;
  bench::ChildRun start_up;
  bench::ChildRun script_only;
  for (auto _ : state) {
    session = RunViewer(pack.dir.Path(), script, dump);
    start_up = RunViewer(pack.dir.Path(), esc_only, dump);
    script_only = RunViewer(pack.dir.Path(), snaps, "/dev/null");
    std::filesystem::remove(dump);
    if (session.exit_code != 0 || start_up.exit_code != 0 || script_only.exit_code != 0) {
      state.SkipWithError(("zarneview exited with " + std::to_string(session.exit_code) + ", " +
                           std::to_string(start_up.exit_code) + ", " +
                           std::to_string(script_only.exit_code))
                              .c_str());
      return;
    }
    state.SetIterationTime(session.cpu_ms / 1e3);
  }
  state.counters["keys"] = keys;
  state.counters["per_key_us"] = 1e3 * (session.cpu_ms - start_up.cpu_ms) / (keys - 1);
  state.counters["start_up_ms"] = start_up.cpu_ms;
  state.counters["maxrss_KiB"] = static_cast<double>(session.maxrss_kib);
  state.counters["script_only_maxrss_KiB"] = static_cast<double>(script_only.maxrss_kib);
  state.counters["beyond_script_KiB"] =
      static_cast<double>(session.maxrss_kib - script_only.maxrss_kib);
}

}  // namespace

BENCHMARK(BM_Session)
    ->Name("session/keys")
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

BENCHMARK_MAIN();
