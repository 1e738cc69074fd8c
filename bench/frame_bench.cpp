// The terminal host's frame writer on the browser screen: the bytes and the time of a full
// frame in 24-bit, 256 and 16 colours, beside a loose lower bound of it; the steps of the
// program's own fade to black (64 steps, as the start-up runs it), bytes per step median
// and worst; and a news line step (row 1 changed). The counter `bytes` is the size of the
// one write per frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "bench/bench_support.hpp"
#include "display/draw_image.hpp"
#include "display/palette.hpp"
#include "hosts/terminal/colour_model.hpp"
#include "hosts/terminal/frame_writer.hpp"
#include "platform/cp437.hpp"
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
      state.ListWindow[static_cast<std::size_t>(i)] = "PIECE" + std::to_string(100 + i) + " .ZAR";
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
    pc.Write(std::string(kNewsColour) +
             news.substr(offset % (news.size() - kNewsWidth), kNewsWidth));
  }

  terminal::FrameSource Source(const Screen& screen, const platform::DacTable& dac) const {
    return terminal::FrameSource{screen, dac, pc.Console().Cursor(), false};
  }
};

std::size_t Digits(unsigned value) { return value >= 100 ? 3 : value >= 10 ? 2 : 1; }

// The bytes of the shortest SGR parameter that sets `colour` (0..15 of the attribute).
std::size_t ColourBytes(const platform::DacTable& dac, int colour, bool background,
                        terminal::ColourMode mode) {
  const std::size_t entry = 3 * std::size_t{platform::Vga::DacIndexOfColour(colour)};
  const terminal::Rgb rgb = terminal::DacToRgb(dac[entry], dac[entry + 1], dac[entry + 2]);
  switch (mode) {
    case terminal::ColourMode::kTrueColour:
      return 7 + Digits(rgb.r) + Digits(rgb.g) + Digits(rgb.b);  // "38;2;r;g;b"
    case terminal::ColourMode::k256:
      return 5 + Digits(terminal::Nearest256(rgb));
    default:
      return background && terminal::Nearest16(rgb) >= 8 ? 3 : 2;
  }
}

// A loose lower bound of a full frame, as if cursor moves were free: the fixed bytes (reset
// and erase, the synchronised update around it, the cursor hidden); every cell's glyph in
// its cheapest form (a blank, a glyph in its background's colour and a full block as one
// space, else the glyph's UTF-8 bytes); and one SGR of the fewest bytes for each distinct
// pen the cells need (a blank's background alone where no other pen has it).
std::size_t FullFrameBound(const Screen& screen, const platform::DacTable& dac,
                           terminal::ColourMode mode) {
  std::size_t bytes = 8 + 16 + 6;
  std::set<std::tuple<int, int, bool>> pens;  // foreground, background, blink
  std::set<int> blank_backgrounds;
  for (std::size_t i = 0; i < platform::kCells; ++i) {
    const std::uint8_t glyph = screen[2 * i];
    const std::uint8_t attribute = screen[2 * i + 1];
    const int foreground = attribute & 15;
    const int background = (attribute >> 4) & 7;
    const bool blank = glyph == 0 || glyph == ' ' || glyph == 0xFF || foreground == background;
    if (blank || glyph == 0xDB) {
      ++bytes;
      blank_backgrounds.insert(blank ? background : foreground);
      continue;
    }
    std::string utf8;
    platform::AppendUtf8(utf8, platform::Cp437ToUnicode(glyph));
    bytes += utf8.size();
    pens.emplace(foreground, background, (attribute & 0x80) != 0);
  }
  std::set<int> pen_backgrounds;
  for (const auto& [foreground, background, blink] : pens) {
    bytes += 3 + std::min(ColourBytes(dac, foreground, false, mode),
                          ColourBytes(dac, background, true, mode));
    pen_backgrounds.insert(background);
  }
  for (const int background : blank_backgrounds) {
    if (!pen_backgrounds.contains(background))
      bytes += 3 + ColourBytes(dac, background, true, mode);
  }
  return bytes;
}

// `erasing`: as on a terminal whose terminfo has bce (blanks may be erased in their
// colour), or as on one without it.
void FullFrame(benchmark::State& state, terminal::ColourMode mode,
               terminal::FrameWriter::Erasing erasing) {
  BrowserScreen browser;
  const Screen screen = browser.pc.Screen().Bytes();
  const auto source = browser.Source(screen, browser.pc.Video().Dac());
  terminal::FrameWriter writer(mode, picture::BlinkMode::kBlink, erasing);
  std::string out;
  for (auto _ : state) {
    writer.Invalidate();
    out.clear();
    writer.Write(source, out);
    benchmark::DoNotOptimize(out.data());
  }
  const std::size_t bound = FullFrameBound(screen, browser.pc.Video().Dac(), mode);
  state.counters["bytes"] = static_cast<double>(out.size());
  state.counters["bound"] = static_cast<double>(bound);
  state.counters["vs_bound"] = static_cast<double>(out.size()) / static_cast<double>(bound);
}

// Records the palette a host is shown at each of the program's waits, each change once.
class FadeRecorder final : public platform::Host {
 public:
  std::uint64_t NowMicros() override { return now_micros_; }
  std::uint64_t TimeOfDayMicros() override { return now_micros_; }
  void SleepUntil(std::uint64_t deadline_micros) override {
    now_micros_ = std::max(now_micros_, deadline_micros);
  }
  void WaitForKeys(platform::Keyboard&, std::uint64_t) override {
    throw std::runtime_error("the fade waited for a key");
  }
  void Attach(const platform::Pc& pc) override { pc_ = &pc; }
  void Present() override {
    if (shown.empty() || shown.back() != pc_->Video().Dac()) shown.push_back(pc_->Video().Dac());
  }
  std::vector<platform::DacTable> shown;

 private:
  std::uint64_t now_micros_ = 0;
  const platform::Pc* pc_ = nullptr;
};

// The palettes the program's own fade shows, from the browser's: FadePalette with 63, as
// the start-up runs it (64 steps), each a frame of its own.
std::vector<platform::DacTable> ProgramFade(const platform::DacTable& start) {
  FadeRecorder recorder;
  platform::Pc pc(recorder, ".");
  pc.Video().WriteDac(start);
  display::PaletteControl palette;
  palette.FadePalette(pc, 0, 63);
  recorder.Present();
  return recorder.shown;
}

// The fade's frames written one after the other, after a full frame; the bytes of each
// step, median and worst, over the steps that change the palette.
void FadeSteps(benchmark::State& state, terminal::ColourMode mode) {
  BrowserScreen browser;
  const Screen screen = browser.pc.Screen().Bytes();
  const std::vector<platform::DacTable> dacs = ProgramFade(browser.pc.Video().Dac());
  std::vector<double> step_bytes;
  std::string out;
  for (auto _ : state) {
    state.PauseTiming();
    terminal::FrameWriter writer(mode);
    writer.Write(browser.Source(screen, dacs[0]), out);
    step_bytes.clear();
    state.ResumeTiming();
    for (std::size_t step = 1; step < dacs.size(); ++step) {
      out.clear();
      writer.Write(browser.Source(screen, dacs[step]), out);
      step_bytes.push_back(static_cast<double>(out.size()));
      benchmark::DoNotOptimize(out.data());
    }
  }
  std::vector<double> sorted = step_bytes;
  std::sort(sorted.begin(), sorted.end());
  state.counters["steps"] = static_cast<double>(sorted.size());
  state.counters["bytes"] = sorted.empty() ? 0 : sorted[sorted.size() / 2];  // median
  state.counters["worst_bytes"] = sorted.empty() ? 0 : sorted.back();
  state.counters["per_step_us"] = benchmark::Counter(
      static_cast<double>(sorted.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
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
                                 [m](benchmark::State& s) {
                                   FullFrame(s, m, terminal::FrameWriter::Erasing::kInBackground);
                                 });
    benchmark::RegisterBenchmark(
        (std::string("frame/full_no_erase/") + name).c_str(),
        [m](benchmark::State& s) { FullFrame(s, m, terminal::FrameWriter::Erasing::kNone); });
    benchmark::RegisterBenchmark((std::string("frame/fade_64_steps/") + name).c_str(),
                                 [m](benchmark::State& s) { FadeSteps(s, m); });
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
