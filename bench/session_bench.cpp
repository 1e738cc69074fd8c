// A whole headless session of the zarneview binary on a generated pack (the demo pack's
// art files too, where there are any): moves, F1, displays of files, F2 openings, then
// Esc. Each session is its own process, so its peak memory (getrusage's ru_maxrss of the
// child) can be compared between 1,000 and 10,000 keys.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

struct Finished {
  int exit_code = -1;
  long maxrss_kib = 0;
};

Finished RunViewer(const std::string& directory, const std::string& script,
                   const std::string& dump) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(directory.c_str()) != 0) _exit(126);
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, STDOUT_FILENO);
    dup2(null_fd, STDERR_FILENO);
    const std::string keys = "@" + script;
    execl(ZARNE_BINARY, ZARNE_BINARY, "--headless", "--keys", keys.c_str(), "--dump",
          dump.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  Finished finished;
  int status = 0;
  rusage usage{};
  if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
    finished.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    finished.maxrss_kib = usage.ru_maxrss;
  }
  return finished;
}

void BM_Session(benchmark::State& state) {
  SessionPack& pack = Pack();
  const std::string script = pack.dir.Path() + "/keys.txt";
  const std::string dump = pack.dir.Path() + "/dump.txt";
  const int keys = WriteScript(script, static_cast<int>(state.range(0)));
  Finished finished;
  for (auto _ : state) finished = RunViewer(pack.dir.Path(), script, dump);
  if (finished.exit_code != 0) {
    state.SkipWithError(("zarneview exited with " + std::to_string(finished.exit_code)).c_str());
  }
  state.counters["keys"] = keys;
  state.counters["maxrss_KiB"] = static_cast<double>(finished.maxrss_kib);
  state.counters["per_key"] = benchmark::Counter(
      static_cast<double>(keys), benchmark::Counter::kIsIterationInvariantRate |
                                     benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_Session)->Name("session/keys")->Arg(1000)->Arg(10000)->Iterations(1)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
