// Console driver throughput: the driver drawing into the screen buffer, beside libvterm
// (an 80x25 terminal with its screen layer) and a plain loop that copies the same bytes
// into an 80x25 cell array. Each is fed the same bytes in 4096-byte writes.

#include <benchmark/benchmark.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bench/bench_support.hpp"
#include "platform/console_driver.hpp"
#include "platform/screen_buffer.hpp"

namespace {

constexpr std::size_t kWriteBytes = 4096;
constexpr std::size_t kStreamBytes = 16u << 20;

template <class Feed>
void FeedInWrites(std::span<const std::uint8_t> bytes, Feed&& feed) {
  for (std::size_t at = 0; at < bytes.size(); at += kWriteBytes) {
    feed(bytes.subspan(at, std::min(kWriteBytes, bytes.size() - at)));
  }
}

void RunDriver(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
  platform::ScreenBuffer screen;
  platform::ConsoleDriver driver(screen);
  for (auto _ : state) {
    FeedInWrites(bytes, [&](std::span<const std::uint8_t> chunk) { driver.Write(chunk); });
    benchmark::DoNotOptimize(screen.Bytes().data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

struct VTermDeleter {
  void operator()(VTerm* vt) const { vterm_free(vt); }
};

void RunVterm(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
  std::unique_ptr<VTerm, VTermDeleter> vt(vterm_new(platform::kRows, platform::kColumns));
  vterm_set_utf8(vt.get(), 0);  // bytes are code page 437, one cell each
  VTermScreen* screen = vterm_obtain_screen(vt.get());
  vterm_screen_reset(screen, 1);
  for (auto _ : state) {
    FeedInWrites(bytes, [&](std::span<const std::uint8_t> chunk) {
      vterm_input_write(vt.get(), reinterpret_cast<const char*>(chunk.data()), chunk.size());
    });
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
};

void RunPlainCopy(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
  std::array<Cell, platform::kCells> cells{};
  std::size_t place = 0;
  for (auto _ : state) {
    FeedInWrites(bytes, [&](std::span<const std::uint8_t> chunk) {
      for (const std::uint8_t byte : chunk) {
        cells[place].character = byte;
        cells[place].attribute = 0x07;
        if (++place == cells.size()) place = 0;
      }
    });
    benchmark::DoNotOptimize(cells.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// `min_time_s` per repetition: the demo pack's many small files take less than the stream.
void RegisterInput(const std::string& input, std::vector<std::uint8_t> bytes, double min_time_s) {
  if (bytes.empty()) return;
  auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  benchmark::RegisterBenchmark(("console/driver/" + input).c_str(),
                               [shared](benchmark::State& s) { RunDriver(s, *shared); })
      ->MinTime(min_time_s);
  benchmark::RegisterBenchmark(("console/libvterm/" + input).c_str(),
                               [shared](benchmark::State& s) { RunVterm(s, *shared); })
      ->MinTime(min_time_s);
  benchmark::RegisterBenchmark(("console/plain_loop/" + input).c_str(),
                               [shared](benchmark::State& s) { RunPlainCopy(s, *shared); })
      ->MinTime(min_time_s);
}

}  // namespace

int main(int argc, char** argv) {
  RegisterInput("art_stream_16MiB", bench::ArtStream(kStreamBytes, 19940101), 0.5);
  for (const auto& file : bench::ArtFilesIn(ZARNE_DEMO_PACK)) {
    RegisterInput("demo/" + file.filename().string(), bench::ArtBytes(file), 0.05);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
