// The pixel display's encoders on a real picture: the browser screen (logo background,
// list frame, info panel, the news line) rasterised as --png draws it. Bytes and time of
// a full frame, of a news step (the 16-pixel band of the top row, where the news line
// scrolls) and of a fade step (every DAC component one lower), for kitty graphics (zlib
// and raw) and sixel, at scales 1 and 2. Sixel bands are aligned for a terminal of
// 10x20-pixel cells. The counter `bytes` is what one step writes. The pixels/display/
// cases go through the terminal host's display (PixelDisplay): the changed rows found by
// comparing the pictures, a fade step sent as the frame it is. The pixels/deflate/ cases
// time the compression alone of a news band and of a full frame, as kitty's encoder
// streams it (picture::ZlibWriter, 64 KiB pieces) against libdeflate compressing the same
// bytes whole at its two fastest levels, the three in turn within every iteration.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.hpp"
#include "display/draw_image.hpp"
#include "hosts/pixels/kitty_encoder.hpp"
#include "hosts/pixels/picture.hpp"
#include "hosts/pixels/pixel_display.hpp"
#include "hosts/pixels/sixel_encoder.hpp"
#include "picture/row_deflate.hpp"
#include "picture/text_rasteriser.hpp"
#include "picture/vga_font.hpp"
#include "picture/zlib_compressor.hpp"
#include "platform/pc.hpp"

namespace {

constexpr int kCellHeightPx = 20;
// The news line is the top row.
constexpr pixels::RowBand kNewsBand{0, 16};

// The one place that knows how the picture is made.
class BrowserPictures {
 public:
  BrowserPictures() : font_(picture::VgaFont::Load(picture::VgaFont::kDefaultPath)) {
    display::DrawLogoBackground(pc_);
    display::DrawListFrame(pc_);
    display::DrawInfoPanel(pc_);
  }

  // The screen with the news row moved on `offset` characters, with the DAC `dim` steps
  // darker.
  picture::RgbImage Picture(std::size_t offset, int dim = 0) {
    static const std::string news = [] {
      std::string text = bench::LongNews();
      std::replace(text.begin(), text.end(), '\r', ' ');
      std::replace(text.begin(), text.end(), '\n', ' ');
      return text;
    }();
    pc_.GotoXY(1, 1);
    pc_.Write("\x1B[0;36m" + news.substr(offset % (news.size() - 80), 80));
    platform::Vga vga = pc_.Video();
    platform::DacTable dac = vga.Dac();
    for (auto& component : dac) component = static_cast<std::uint8_t>(std::max(0, component - dim));
    vga.WriteDac(dac);
    picture::RgbImage image;
    picture::RasteriseScreen(pc_.Screen(), vga, font_, {}, image);
    return image;
  }

 private:
  bench::QuietHost host_;
  platform::Pc pc_{host_, "."};
  picture::VgaFont font_;
};

pixels::PictureView View(const picture::RgbImage& image) {
  return {image.width, image.height, image.pixels};
}

enum class Protocol { kKittyZlib, kKittyRaw, kSixel };

// Sends the first picture whole, then steps through the others, each as `band` (or the
// whole frame when `whole` is set).
void Steps(benchmark::State& state, Protocol protocol, int scale,
           const std::vector<picture::RgbImage>& pictures, pixels::RowBand band, bool whole) {
  pixels::KittyEncoder kitty({.compress = protocol == Protocol::kKittyZlib});
  pixels::SixelEncoder sixel;
  const pixels::SixelGeometry geometry{{0, 0}, kCellHeightPx};
  std::string out;
  if (protocol != Protocol::kSixel) kitty.AppendFrame(out, View(pictures[0]), scale, {0, 0});
  std::size_t step = 0;
  double total_bytes = 0;
  for (auto _ : state) {
    step = (step + 1) % pictures.size();
    const auto picture = View(pictures[step]);
    out.clear();
    if (protocol == Protocol::kSixel) {
      if (whole) {
        sixel.AppendFrame(out, picture, scale, geometry);
      } else {
        sixel.AppendBand(out, picture, scale, band, geometry);
      }
    } else if (whole) {
      kitty.AppendFrame(out, picture, scale, {0, 0});
    } else {
      kitty.AppendBand(out, picture, scale, band);
    }
    total_bytes += static_cast<double>(out.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = total_bytes / static_cast<double>(state.iterations());
}

// The display's Update from one picture to the next; `whole` as the host sets it at a DAC
// change.
void DisplaySteps(benchmark::State& state, pixels::Protocol protocol, int scale,
                  const std::vector<picture::RgbImage>& pictures, bool whole) {
  pixels::PixelDisplay display(protocol);
  display.SetLayout({true, scale, {0, 0}, 10, kCellHeightPx});
  std::string out;
  display.Update(View(pictures[0]), true, out);
  std::size_t step = 0;
  double total_bytes = 0;
  for (auto _ : state) {
    step = (step + 1) % pictures.size();
    out.clear();
    display.Update(View(pictures[step]), whole, out);
    total_bytes += static_cast<double>(out.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = total_bytes / static_cast<double>(state.iterations());
}

// The scaled rows of `band` compressed by kitty's stream and by libdeflate at levels 1 and
// 2, in turn; the time is the stream's, the others' are counters beside it (microseconds a
// step, and bytes).
void DeflateSteps(benchmark::State& state, const picture::RgbImage& image, int scale,
                  pixels::RowBand band) {
  std::vector<std::uint8_t> scaled;
  pixels::ScaleRows(View(image), scale, band, scaled);
  const std::size_t row_bytes =
      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(scale) * 3;
  // As the encoder cuts them: whole source rows, scaled, about 64 KiB.
  const std::size_t source_row_bytes = row_bytes * static_cast<std::size_t>(scale);
  const std::size_t piece =
      std::max<std::size_t>(1, (std::size_t{1} << 16) / source_row_bytes) * source_row_bytes;
  picture::ZlibWriter stream({row_bytes, 3});
  const std::array<picture::ZlibCompressor, 2> library{picture::ZlibCompressor(1),
                                                       picture::ZlibCompressor(2)};
  std::vector<std::uint8_t> out;
  std::array<double, 3> seconds{};
  std::array<double, 3> bytes{};
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    for (std::size_t contender = 0; contender < 3; ++contender) {
      out.clear();
      const Clock::time_point start = Clock::now();
      if (contender == 0) {
        for (std::size_t at = 0; at < scaled.size(); at += piece) {
          stream.Add(std::span(scaled).subspan(at, std::min(piece, scaled.size() - at)), out);
        }
        stream.Finish(out);
      } else {
        library[contender - 1].Append(out, scaled);
      }
      const double taken = std::chrono::duration<double>(Clock::now() - start).count();
      seconds[contender] += taken;
      bytes[contender] = static_cast<double>(out.size());
      if (contender == 0) state.SetIterationTime(taken);
      benchmark::DoNotOptimize(out.data());
    }
  }
  const auto us = [&](std::size_t contender) {
    return 1e6 * seconds[contender] / static_cast<double>(state.iterations());
  };
  state.counters["stream_us"] = us(0);
  state.counters["libdeflate1_us"] = us(1);
  state.counters["libdeflate2_us"] = us(2);
  state.counters["stream_bytes"] = bytes[0];
  state.counters["libdeflate1_bytes"] = bytes[1];
  state.counters["libdeflate2_bytes"] = bytes[2];
  state.counters["fastest_library_vs_stream"] = std::min(us(1), us(2)) / us(0);
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

void RegisterAll() {
  static BrowserPictures browser;
  static std::vector<picture::RgbImage> news;
  for (std::size_t i = 0; i < 16; ++i) news.push_back(browser.Picture(i));
  static std::vector<picture::RgbImage> fade;
  for (int dim = 0; dim < 16; ++dim) fade.push_back(browser.Picture(0, dim));
  static std::vector<picture::RgbImage> full{news[0], news[1]};

  const std::pair<const char*, Protocol> protocols[] = {{"kitty_zlib", Protocol::kKittyZlib},
                                                        {"kitty_raw", Protocol::kKittyRaw},
                                                        {"sixel", Protocol::kSixel}};
  const std::pair<const char*, pixels::Protocol> shown[] = {{"kitty", pixels::Protocol::kKitty},
                                                            {"sixel", pixels::Protocol::kSixel}};
  for (const auto& [name, protocol] : shown) {
    for (const int scale : {1, 2}) {
      const std::string suffix = std::string(name) + "/scale" + std::to_string(scale);
      const pixels::Protocol p = protocol;
      benchmark::RegisterBenchmark(
          ("pixels/display/full/" + suffix).c_str(),
          [p, scale](benchmark::State& s) { DisplaySteps(s, p, scale, full, true); });
      benchmark::RegisterBenchmark(
          ("pixels/display/news_step/" + suffix).c_str(),
          [p, scale](benchmark::State& s) { DisplaySteps(s, p, scale, news, false); });
      benchmark::RegisterBenchmark(
          ("pixels/display/fade_step/" + suffix).c_str(),
          [p, scale](benchmark::State& s) { DisplaySteps(s, p, scale, fade, true); });
    }
  }
  for (const int scale : {1, 2}) {
    const std::string suffix = "/scale" + std::to_string(scale);
    benchmark::RegisterBenchmark(
        ("pixels/deflate/news_step" + suffix).c_str(),
        [scale](benchmark::State& s) { DeflateSteps(s, news[1], scale, kNewsBand); })
        ->UseManualTime()
        ->ComputeStatistics("min", Min)
        ->ComputeStatistics("max", Max);
    benchmark::RegisterBenchmark(("pixels/deflate/full" + suffix).c_str(),
                                 [scale](benchmark::State& s) {
                                   DeflateSteps(s, full[0], scale, {0, full[0].height});
                                 })
        ->UseManualTime()
        ->ComputeStatistics("min", Min)
        ->ComputeStatistics("max", Max);
  }
  for (const auto& [name, protocol] : protocols) {
    for (const int scale : {1, 2}) {
      const std::string suffix = std::string(name) + "/scale" + std::to_string(scale);
      const Protocol p = protocol;
      benchmark::RegisterBenchmark(
          ("pixels/full/" + suffix).c_str(),
          [p, scale](benchmark::State& s) { Steps(s, p, scale, full, {}, true); });
      benchmark::RegisterBenchmark(
          ("pixels/news_step/" + suffix).c_str(),
          [p, scale](benchmark::State& s) { Steps(s, p, scale, news, kNewsBand, false); });
      // A fade changes every pixel: kitty edits the whole image, sixel draws it again.
      benchmark::RegisterBenchmark(("pixels/fade_step/" + suffix).c_str(),
                                   [p, scale](benchmark::State& s) {
                                     Steps(s, p, scale, fade, {0, 400}, p == Protocol::kSixel);
                                   });
    }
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
