// What a user waits for when looking at art, each run its own headless process of the
// zarneview binary and timed by the CPU time it used (wait4), against `--show` of the
// same file in the same repetition, run right before it, so that the machine's drift
// falls on both sides of each ratio:
// - views/display_16MiB: a 16 MiB art file displayed by Enter at FAST (Enter, then Esc at
//   the end prompt an hour of virtual time later, since a key that came sooner would
//   abort the display, and Esc in the browser), against `--show` of the file;
// - views/png: `--show FILE --png OUT` of every art file of demo/pack, each against its
//   `--show` run right before it (the mean of the files, and the worst file's ratio);
// - views/whole_3000_rows: `--show FILE --png OUT --whole` of a 3,000-row art file (one
//   720x48000 picture), against `--show`; the goals are 1 s, and 0.5 s beyond it, in the
//   wall time a user waits (`wall_ms`, `vs_goal` over 0.5 s).
// With ZARNE_BENCH_BASELINE set to another zarneview binary (an older build), each
// repetition runs that binary's cases too, between this one's, and reports this one's
// time as a ratio to it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_support.hpp"

namespace {

constexpr std::size_t kDisplayBytes = 16u << 20;

constexpr std::string_view kDisplayKeys = "enter wait:3600000 esc esc";

struct DisplayPack {
  bench::ScratchDir dir;
  std::string file = "ART00000.ZAR";
  DisplayPack() {
    bench::PackOptions options;
    options.art_files = 1;
    options.art_bytes = kDisplayBytes;
    options.copy_demo_pack = false;
    options.records = 1;
    options.news = bench::LongNews();  // an empty news text is read again at every step
    bench::WritePack(dir.Path(), options);
  }
};

// Whether the display ran to its end prompt, from a snap at the prompt: a script that
// aborted it would time a fraction of the file.
bool ReachesEndPrompt(const std::string& binary, const DisplayPack& pack) {
  const std::string dump = pack.dir.Path() + "/dump.txt";
  std::filesystem::remove(dump);
  const std::string keys = "enter wait:3600000 snap esc esc";
  if (bench::RunChild(binary, pack.dir.Path(), {"--headless", "--keys", keys, "--dump", dump})
          .exit_code != 0) {
    return false;
  }
  std::ifstream in(dump);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.find("] - Pause") != std::string::npos;
}

DisplayPack& Display() {
  static DisplayPack pack;
  return pack;
}

std::vector<std::string> Binaries() {
  std::vector<std::string> binaries = {ZARNE_BINARY};
  if (const char* baseline = std::getenv("ZARNE_BENCH_BASELINE")) binaries.emplace_back(baseline);
  return binaries;
}

// Runs the case on `binary`; the CPU milliseconds, or -1 when it did not end normally.
using Case = std::function<double(const std::string& binary)>;

double Timed(const std::string& binary, const std::string& dir,
             const std::vector<std::string>& args) {
  const bench::ChildRun run = bench::RunChild(binary, dir, args);
  return run.exit_code == 0 ? run.cpu_ms : -1;
}

// One repetition: for each binary, the reference and then the case, the binaries in turn.
// Sets the counters `<name>_ms` and `ratio` (case over reference), and with a baseline
// `<name>_base_ms` and `vs_baseline` (this binary's case over the baseline's).
void RunPair(benchmark::State& state, const std::string& reference_name, const Case& reference,
             const std::string& case_name, const Case& timed_case) {
  const std::vector<std::string> binaries = Binaries();
  std::vector<double> reference_ms(binaries.size());
  std::vector<double> case_ms(binaries.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < binaries.size(); ++i) {
      reference_ms[i] = reference(binaries[i]);
      case_ms[i] = timed_case(binaries[i]);
      if (reference_ms[i] < 0 || case_ms[i] < 0) {
        state.SkipWithError((binaries[i] + " failed a run").c_str());
        return;
      }
    }
    state.SetIterationTime(case_ms[0] / 1e3);
  }
  state.counters[reference_name + "_ms"] = reference_ms[0];
  state.counters[case_name + "_ms"] = case_ms[0];
  state.counters["ratio"] = case_ms[0] / reference_ms[0];
  if (binaries.size() > 1) {
    state.counters[reference_name + "_base_ms"] = reference_ms[1];
    state.counters[case_name + "_base_ms"] = case_ms[1];
    state.counters["base_ratio"] = case_ms[1] / reference_ms[1];
    state.counters["vs_baseline"] = case_ms[0] / case_ms[1];
  }
}

void BM_DisplayByEnter(benchmark::State& state) {
  DisplayPack& pack = Display();
  for (const std::string& binary : Binaries()) {
    if (!ReachesEndPrompt(binary, pack)) {
      state.SkipWithError((binary + " did not show the file to its end prompt").c_str());
      return;
    }
  }
  const auto show = [&](const std::string& binary) {
    return Timed(binary, pack.dir.Path(), {"--headless", "--show", pack.file});
  };
  const auto display = [&](const std::string& binary) {
    return Timed(binary, pack.dir.Path(), {"--headless", "--keys", std::string(kDisplayKeys)});
  };
  RunPair(state, "show", show, "display", display);
}

// Each file's --show and then its --png, file by file, for each binary in turn; the
// counters of RunPair over the mean of the files, and `worst_ratio`, the highest of this
// binary's files' own ratios in the repetition (median over the repetitions: the worst
// file's figure).
void BM_Png(benchmark::State& state) {
  static bench::ScratchDir out;
  const std::vector<std::filesystem::path> files = bench::ArtFilesIn(ZARNE_DEMO_PACK);
  const std::string png = out.Path() + "/shot.png";
  const std::vector<std::string> binaries = Binaries();
  std::vector<double> show_ms(binaries.size());
  std::vector<double> png_ms(binaries.size());
  double worst_ratio = 0;
  for (auto _ : state) {
    worst_ratio = 0;
    for (std::size_t i = 0; i < binaries.size(); ++i) {
      show_ms[i] = png_ms[i] = 0;
      for (const auto& file : files) {
        const double show = Timed(binaries[i], out.Path(), {"--headless", "--show", file.string()});
        const double with_png =
            Timed(binaries[i], out.Path(), {"--headless", "--show", file.string(), "--png", png});
        if (show < 0 || with_png < 0) {
          state.SkipWithError((binaries[i] + " failed a run").c_str());
          return;
        }
        show_ms[i] += show / static_cast<double>(files.size());
        png_ms[i] += with_png / static_cast<double>(files.size());
        if (i == 0) worst_ratio = std::max(worst_ratio, with_png / show);
      }
    }
    state.SetIterationTime(png_ms[0] / 1e3);
  }
  state.counters["show_ms"] = show_ms[0];
  state.counters["png_ms"] = png_ms[0];
  state.counters["ratio"] = png_ms[0] / show_ms[0];
  state.counters["worst_ratio"] = worst_ratio;
  if (binaries.size() > 1) {
    state.counters["show_base_ms"] = show_ms[1];
    state.counters["png_base_ms"] = png_ms[1];
    state.counters["base_ratio"] = png_ms[1] / show_ms[1];
    state.counters["vs_baseline"] = png_ms[0] / png_ms[1];
  }
  state.counters["pictures"] = static_cast<double>(files.size());
}

// 3,000 rows of art: 79 cells a row, a colour change every few cells, blocks and shades.
std::string ThreeThousandRows() {
  std::string text;
  std::uint32_t seed = 19940101;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  constexpr std::string_view kGlyphs = "\xB0\xB1\xB2\xDB\xDC\xDF\xFE ";
  for (int row = 0; row < 3000; ++row) {
    for (int x = 0; x < 79;) {
      text += "\x1B[" + std::to_string(next() % 2) + ";" + std::to_string(30 + next() % 8) + ";" +
              std::to_string(40 + next() % 8) + "m";
      for (const int end = std::min(79, x + 1 + static_cast<int>(next() % 6)); x < end; ++x) {
        text.push_back(kGlyphs[next() % kGlyphs.size()]);
      }
    }
    text += "\x1B[0m\r\n";
  }
  return text;
}

void BM_WholePicture(benchmark::State& state) {
  static bench::ScratchDir out;
  const std::string art = out.Path() + "/deep.ans";
  std::ofstream(art, std::ios::binary) << ThreeThousandRows();
  const std::string png = out.Path() + "/whole.png";
  double wall_ms = 0;
  const auto show = [&](const std::string& binary) {
    return Timed(binary, out.Path(), {"--headless", "--show", art});
  };
  const auto whole = [&](const std::string& binary) {
    const bench::ChildRun run =
        bench::RunChild(binary, out.Path(), {"--headless", "--show", art, "--png", png, "--whole"});
    if (binary == ZARNE_BINARY) wall_ms = run.wall_ms;
    return run.exit_code == 0 ? run.cpu_ms : -1;
  };
  RunPair(state, "show", show, "whole", whole);
  state.counters["wall_ms"] = wall_ms;
  state.counters["vs_goal"] = wall_ms / 500.0;
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

}  // namespace

BENCHMARK(BM_DisplayByEnter)
    ->Name("views/display_16MiB")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max);
BENCHMARK(BM_Png)
    ->Name("views/png")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max);

BENCHMARK(BM_WholePicture)
    ->Name("views/whole_3000_rows")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max);

BENCHMARK_MAIN();
