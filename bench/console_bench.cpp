// Console throughput. Six ways of drawing the same bytes, interleaved within every
// iteration so that machine drift falls on all alike: the standard output path
// (platform::ConsoleOutput into platform::ConsoleDriver, what the viewer's writes cost),
// the driver alone (the difference is DOS's column count and end-of-text scan), the
// standard output path on the plain rules alone (ConsolePath::kPlainRules, the reference
// the fast path is tested against: reported, no goal), libvterm
// (an 80x25 terminal with its screen layer), a minimal interpreter of the same rules
// (bench/minimal_console.hpp) and a plain loop that copies the bytes into an 80x25 cell
// array. Each is fed in 4096-byte writes. Each repetition reports the MB/s of each and the
// ratio of every pair; the minimal interpreter and the plain rules must draw the driver's
// cells, which is checked on every input before anything is timed.

#include <benchmark/benchmark.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bench/bench_support.hpp"
#include "bench/minimal_console.hpp"
#include "platform/console_driver.hpp"
#include "platform/console_output.hpp"
#include "platform/screen_buffer.hpp"

namespace {

constexpr std::size_t kWriteBytes = 4096;
constexpr std::size_t kStreamBytes = 16u << 20;
constexpr std::size_t kSliceBytes = 64 * kWriteBytes;  // whole writes

template <class Feed>
void FeedInWrites(std::span<const std::uint8_t> bytes, Feed&& feed) {
  for (std::size_t at = 0; at < bytes.size(); at += kWriteBytes) {
    feed(bytes.subspan(at, std::min(kWriteBytes, bytes.size() - at)));
  }
}

struct VTermDeleter {
  void operator()(VTerm* vt) const { vterm_free(vt); }
};

struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
};

// The six contenders, each keeping its own screen across iterations.
class Contenders {
 public:
  Contenders() : output_(driver_), alone_(alone_screen_), rules_output_(rules_) {
    vterm_set_utf8(vt_.get(), 0);  // bytes are code page 437, one cell each
    vterm_screen_reset(vterm_obtain_screen(vt_.get()), 1);
  }
  static constexpr int kCount = 6;
  static constexpr std::array<const char*, kCount> kNames = {
      "driver", "driver_alone", "libvterm", "minimal", "plain_loop", "plain_rules"};

  void Run(int which, std::span<const std::uint8_t> bytes) {
    switch (which) {
      case 0:
        FeedInWrites(bytes, [&](std::span<const std::uint8_t> chunk) { output_.Write(chunk); });
        benchmark::DoNotOptimize(screen_.Bytes().data());
        break;
      case 1:
        FeedInWrites(bytes, [&](std::span<const std::uint8_t> chunk) { alone_.Write(chunk); });
        benchmark::DoNotOptimize(alone_screen_.Bytes().data());
        break;
      case 2:
        FeedInWrites(bytes, [&](std::span<const std::uint8_t> chunk) {
          vterm_input_write(vt_.get(), reinterpret_cast<const char*>(chunk.data()), chunk.size());
        });
        break;
      case 3:
        FeedInWrites(bytes, [&](std::span<const std::uint8_t> chunk) { minimal_.Write(chunk); });
        benchmark::DoNotOptimize(minimal_.Cells().data());
        break;
      case 5:
        FeedInWrites(bytes,
                     [&](std::span<const std::uint8_t> chunk) { rules_output_.Write(chunk); });
        benchmark::DoNotOptimize(rules_screen_.Bytes().data());
        break;
      default:
        FeedInWrites(bytes, [&](std::span<const std::uint8_t> chunk) {
          for (const std::uint8_t byte : chunk) {
            cells_[place_].character = byte;
            cells_[place_].attribute = 0x07;
            if (++place_ == cells_.size()) place_ = 0;
          }
        });
        benchmark::DoNotOptimize(cells_.data());
        break;
    }
    benchmark::ClobberMemory();
  }

 private:
  platform::ScreenBuffer screen_;
  platform::ConsoleDriver driver_{screen_};
  platform::ConsoleOutput output_;
  platform::ScreenBuffer alone_screen_;
  platform::ConsoleDriver alone_;
  platform::ScreenBuffer rules_screen_;
  platform::ConsoleDriver rules_{rules_screen_, nullptr, platform::ConsolePath::kPlainRules};
  platform::ConsoleOutput rules_output_;
  std::unique_ptr<VTerm, VTermDeleter> vt_{vterm_new(platform::kRows, platform::kColumns)};
  bench::MinimalConsole minimal_;
  std::array<Cell, platform::kCells> cells_{};
  std::size_t place_ = 0;
};

void RunInterleaved(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
  Contenders contenders;
  std::array<double, Contenders::kCount> seconds{};
  int start = 0;
  const std::span<const std::uint8_t> all(bytes);
  for (auto _ : state) {
    // Slice by slice, all six draw the slice, starting with a different one each time:
    // a change of the machine's pace within a repetition falls on all six alike.
    for (std::size_t at = 0; at < all.size(); at += kSliceBytes) {
      const auto slice = all.subspan(at, std::min(kSliceBytes, all.size() - at));
      for (int k = 0; k < Contenders::kCount; ++k) {
        const int which = (start + k) % Contenders::kCount;
        const auto begin = std::chrono::steady_clock::now();
        contenders.Run(which, slice);
        seconds[static_cast<std::size_t>(which)] +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
      }
      start = (start + 1) % Contenders::kCount;
    }
  }
  const double megabytes =
      static_cast<double>(state.iterations()) * static_cast<double>(bytes.size()) / 1e6;
  for (std::size_t i = 0; i < Contenders::kCount; ++i) {
    state.counters[std::string(Contenders::kNames[i]) + "_MBps"] = megabytes / seconds[i];
  }
  // speed of A over speed of B = time of B over time of A
  for (std::size_t a = 0; a < Contenders::kCount; ++a) {
    for (std::size_t b = a + 1; b < Contenders::kCount; ++b) {
      state.counters[std::string(Contenders::kNames[a]) + "_over_" + Contenders::kNames[b]] =
          seconds[b] / seconds[a];
    }
  }
}

// The minimal interpreter and the plain rules must draw what the standard output path
// draws, or their speeds say nothing.
bool DrawsAlike(const std::string& input, const std::vector<std::uint8_t>& bytes) {
  platform::ScreenBuffer screen;
  platform::ConsoleDriver driver(screen);
  platform::ConsoleOutput output(driver);
  platform::ScreenBuffer rules_screen;
  platform::ConsoleDriver rules(rules_screen, nullptr, platform::ConsolePath::kPlainRules);
  platform::ConsoleOutput rules_output(rules);
  bench::MinimalConsole minimal;
  FeedInWrites(bytes, [&](std::span<const std::uint8_t> chunk) {
    output.Write(chunk);
    rules_output.Write(chunk);
    minimal.Write(chunk);
  });
  const bool same = screen.Bytes() == minimal.Cells() && driver.Cursor().x == minimal.CursorX() &&
                    driver.Cursor().y == minimal.CursorY();
  if (!same)
    std::fprintf(stderr, "bench_console: the minimal interpreter draws %s otherwise\n",
                 input.c_str());
  const bool rules_same = rules_screen.Bytes() == screen.Bytes() && rules.State() == driver.State();
  if (!rules_same)
    std::fprintf(stderr, "bench_console: the plain rules draw %s otherwise\n", input.c_str());
  return same && rules_same;
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

bool Register(const std::string& input, std::vector<std::uint8_t> bytes, double min_time_s) {
  if (bytes.empty()) return true;
  if (!DrawsAlike(input, bytes)) return false;
  auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  benchmark::RegisterBenchmark(("console/" + input).c_str(),
                               [shared](benchmark::State& s) { RunInterleaved(s, *shared); })
      ->MinTime(min_time_s)
      ->ComputeStatistics("min", Min)
      ->ComputeStatistics("max", Max);
  return true;
}

// Lines of 79 glyphs and CR LF: the glyph path alone, where the column count must cost
// nothing.
std::vector<std::uint8_t> GlyphLines(std::size_t size) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(size);
  while (bytes.size() < size) {
    for (int i = 0; i < 79; ++i) bytes.push_back(static_cast<std::uint8_t>(0xB0 + i % 4));
    bytes.push_back('\r');
    bytes.push_back('\n');
  }
  bytes.resize(size);
  return bytes;
}

// The shared art corpus: $ZARNE_ART_CORPUS, else the one beside the source tree.
std::vector<std::filesystem::path> CorpusFiles() {
  const char* set = std::getenv("ZARNE_ART_CORPUS");
  const std::filesystem::path dir = set != nullptr ? set : ZARNE_ART_CORPUS;
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name != "README.md" && name != "SOURCES.tsv") {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  bool alike = Register("art_stream_16MiB", bench::ArtStream(kStreamBytes, 19940101), 0.5);
  alike = Register("glyph_lines_16MiB", GlyphLines(kStreamBytes), 0.5) && alike;
  for (const auto& file : bench::ArtFilesIn(ZARNE_DEMO_PACK)) {
    alike = Register("demo/" + file.filename().string(), bench::ArtBytes(file), 0.05) && alike;
  }
  for (const auto& file : CorpusFiles()) {
    alike = Register("corpus/" + file.filename().string(), bench::ArtBytes(file), 0.05) && alike;
  }
  if (!alike) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
