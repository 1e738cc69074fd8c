// The reference of the window host's idle figure (window_idle_cpu.sh): the least an SDL
// program can do to show the browser's news line. A 720x400 streaming RGB24 texture in a
// window set up as the window host sets up its own (resizable, the default renderer, the
// logical size with whole-factor scaling, nearest-neighbour pixels), of which a 720x16
// band at the top changes once a news step: the band is sent with SDL_UpdateTexture and
// the picture presented. Between steps it waits in SDL_WaitEventTimeout and takes the
// window's events, as the host does; as in the viewer, a step's wait starts once its
// picture is drawn. The band's pixels come from a strip drawn once, read from a further
// offset at each step, so that the band changes at no cost of drawing. At its end it
// prints how many pictures it presented in how long.
//
// Usage: bench_window_band [--scale N] [--step-micros US]
// Runs until the window is closed or SIGTERM/SIGINT comes (SDL makes those a quit event).
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 400;
constexpr int kBandHeight = 16;
constexpr int kCellWidth = 9;
// The news line's step: 3500 keyboard polls of 10 microseconds.
constexpr long kDefaultStepMicros = 35'000;

struct Settings {
  int scale = 1;
  long step_micros = kDefaultStepMicros;
};

bool ParseArguments(int argc, char** argv, Settings& settings) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) return false;
    const long value = std::strtol(argv[++i], nullptr, 10);
    if (arg == "--scale" && value >= 1 && value <= 16) {
      settings.scale = static_cast<int>(value);
    } else if (arg == "--step-micros" && value >= 1000) {
      settings.step_micros = value;
    } else {
      return false;
    }
  }
  return true;
}

// Two screen widths of cyan-on-black stripes, 16 rows: the band shows 720 pixels of it
// from a moving offset.
std::vector<std::uint8_t> MakeStrip() {
  constexpr std::size_t kStripWidth = 2 * kWidth;
  std::vector<std::uint8_t> strip(kStripWidth * kBandHeight * 3);
  for (std::size_t y = 0; y < kBandHeight; ++y) {
    for (std::size_t x = 0; x < kStripWidth; ++x) {
      const bool lit = ((x / kCellWidth) * 7 + y * 3 + x) % 5 < 2;
      std::uint8_t* at = &strip[(y * kStripWidth + x) * 3];
      at[0] = 0;
      at[1] = lit ? 170 : 0;
      at[2] = lit ? 170 : 0;
    }
  }
  return strip;
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "bench_window_band: %s: %s\n", what, SDL_GetError());
  SDL_Quit();
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!ParseArguments(argc, argv, settings)) {
    std::fprintf(stderr, "usage: bench_window_band [--scale N] [--step-micros US]\n");
    return 2;
  }
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) Fail("SDL_Init");
  SDL_Window* window =
      SDL_CreateWindow("zarneview band", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       kWidth * settings.scale, kHeight * settings.scale, SDL_WINDOW_RESIZABLE);
  if (window == nullptr) Fail("SDL_CreateWindow");
  SDL_SetWindowMinimumSize(window, kWidth, kHeight);
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  if (renderer == nullptr) Fail("SDL_CreateRenderer");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (SDL_RenderSetLogicalSize(renderer, kWidth, kHeight) != 0 ||
      SDL_RenderSetIntegerScale(renderer, SDL_TRUE) != 0) {
    Fail("scaling");
  }
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24,
                                           SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
  if (texture == nullptr) Fail("SDL_CreateTexture");
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_StartTextInput();

  // The first picture: the whole texture, once.
  const std::vector<std::uint8_t> black(static_cast<std::size_t>(kWidth) * kHeight * 3, 0);
  SDL_UpdateTexture(texture, nullptr, black.data(), kWidth * 3);
  const std::vector<std::uint8_t> strip = MakeStrip();
  constexpr int kStripPitch = 2 * kWidth * 3;

  using Clock = std::chrono::steady_clock;
  const auto step = std::chrono::microseconds(settings.step_micros);
  const auto start = Clock::now();
  auto next = start;
  int offset = 0;
  long presents = 0;
  for (;;) {
    if (Clock::now() >= next) {
      const SDL_Rect band{0, 0, kWidth, kBandHeight};
      SDL_UpdateTexture(texture, &band, strip.data() + static_cast<std::size_t>(offset) * 3,
                        kStripPitch);
      SDL_RenderClear(renderer);
      SDL_RenderCopy(renderer, texture, nullptr, nullptr);
      SDL_RenderPresent(renderer);
      ++presents;
      offset = (offset + kCellWidth) % kWidth;
      // As in the viewer, the step's wait starts once the picture is drawn.
      next = Clock::now() + step;
    }
    // Rounded up, as the host's waits are, so that a wait never ends early.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now());
    SDL_WaitEventTimeout(nullptr, static_cast<int>(std::max<std::int64_t>(wait.count(), 0)));
    SDL_PumpEvents();
    SDL_Event event{};
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
      if (event.type == SDL_QUIT) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        std::printf("%ld presents in %lld ms\n", presents, static_cast<long long>(elapsed.count()));
        SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 0;
      }
    }
  }
}
