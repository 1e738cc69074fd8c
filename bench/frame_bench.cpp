// The terminal host's frame writer on the browser screen: the bytes and the time of a full
// frame in 24-bit, 256 and 16 colours, of one step of a palette fade, and of a news line
// step (row 1 changed). The counter `bytes` is the size of the one write per frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "bench/bench_support.hpp"
#include "display/draw_image.hpp"
#include "hosts/terminal/frame_writer.hpp"
#include "platform/pc.hpp"
#include "viewer/browser.hpp"
#include "viewer/viewer_state.hpp"

namespace {

using Screen = std::array<std::uint8_t, platform::kScreenBytes>;

constexpr std::string_view kNewsColour = "\x1B[0;36m";
constexpr std::size_t kNewsWidth = 80;

std::string NewsText() {
  std::string news = bench::LongNews();
  std::replace(news.begin(), news.end(), '\r', ' ');
  std::replace(news.begin(), news.end(), '\n', ' ');
  return news;
}

// The browser as it stands after its drawing: the three images, a full list window, the
// speed word, the info fields and the news line.
struct BrowserScreen {
  bench::QuietHost host;
  platform::Pc pc{host, "."};
  viewer::ViewerState state;

  BrowserScreen() {
    display::DrawLogoBackground(pc);
    display::DrawListFrame(pc);
    display::DrawInfoPanel(pc);
    for (int i = 0; i < viewer::kWindowEntries; ++i) {
      state.ListWindow[static_cast<std::size_t>(i)] =
          "PIECE" + std::to_string(100 + i) + " .ZAR";
    }
    state.CurrentLine = 1;
    state.DisplaySpeed = viewer::kSpeedFast;
    viewer::DrawListWindow(pc, state);
    viewer::ShowSpeed(pc, state);
    pc.GotoXY(11, 23);
    pc.Write("\x1B[1;35mThe \x1B[0;35mArtist");
    pc.GotoXY(33, 23);
    pc.Write("\x1B[1;33mGenerated piece number 100");
    ShowNews(0);
  }

  void ShowNews(std::size_t offset) {
    static const std::string news = NewsText();
    pc.GotoXY(1, 1);
    pc.Write(std::string(kNewsColour) + news.substr(offset % (news.size() - kNewsWidth), kNewsWidth));
  }

  terminal::FrameSource Source(const Screen& screen, const platform::DacTable& dac) const {
    return terminal::FrameSource{screen, dac, pc.Console().Cursor(), false};
  }
};

void FullFrame(benchmark::State& state, terminal::ColourMode mode) {
  BrowserScreen browser;
  const Screen screen = browser.pc.Screen().Bytes();
  const auto source = browser.Source(screen, browser.pc.Video().Dac());
  terminal::FrameWriter writer(mode);
  std::string out;
  for (auto _ : state) {
    writer.Invalidate();
    out.clear();
    writer.Write(source, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}

// One step of the fade to black: every non-zero DAC component one lower.
void FadeStep(benchmark::State& state, terminal::ColourMode mode) {
  BrowserScreen browser;
  const Screen screen = browser.pc.Screen().Bytes();
  std::array<platform::DacTable, 2> dacs{browser.pc.Video().Dac(), browser.pc.Video().Dac()};
  for (auto& component : dacs[1]) component = static_cast<std::uint8_t>(component > 0 ? component - 1 : 0);
  terminal::FrameWriter writer(mode);
  std::string out;
  writer.Write(browser.Source(screen, dacs[0]), out);
  std::size_t step = 0;
  double total_bytes = 0;
  for (auto _ : state) {
    ++step;
    out.clear();
    writer.Write(browser.Source(screen, dacs[step % 2]), out);
    total_bytes += static_cast<double>(out.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = total_bytes / static_cast<double>(state.iterations());
}

// The news line moved on by one character: row 1 changes, nothing else.
void ScrollerStep(benchmark::State& state, terminal::ColourMode mode) {
  BrowserScreen browser;
  std::vector<Screen> steps;
  for (std::size_t i = 0; i < 64; ++i) {
    browser.ShowNews(i);
    steps.push_back(browser.pc.Screen().Bytes());
  }
  const platform::DacTable dac = browser.pc.Video().Dac();
  terminal::FrameWriter writer(mode);
  std::string out;
  writer.Write(browser.Source(steps[0], dac), out);
  std::size_t step = 0;
  double total_bytes = 0;
  for (auto _ : state) {
    step = (step + 1) % steps.size();
    out.clear();
    writer.Write(browser.Source(steps[step], dac), out);
    total_bytes += static_cast<double>(out.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = total_bytes / static_cast<double>(state.iterations());
}

void RegisterAll() {
  const std::array<std::pair<const char*, terminal::ColourMode>, 3> modes = {{
      {"24bit", terminal::ColourMode::kTrueColour},
      {"256", terminal::ColourMode::k256},
      {"16", terminal::ColourMode::k16},
  }};
  for (const auto& [name, mode] : modes) {
    const auto m = mode;
    benchmark::RegisterBenchmark((std::string("frame/full/") + name).c_str(),
                                 [m](benchmark::State& s) { FullFrame(s, m); });
    benchmark::RegisterBenchmark((std::string("frame/fade_step/") + name).c_str(),
                                 [m](benchmark::State& s) { FadeStep(s, m); });
    benchmark::RegisterBenchmark((std::string("frame/scroller_step/") + name).c_str(),
                                 [m](benchmark::State& s) { ScrollerStep(s, m); });
  }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
