#pragma once
// A small machine for the display tests: a virtual clock that only waits move, no keys, and
// a record of every wait; plus helpers that read cells and image rows as text.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "display/images/screen_image.hpp"
#include "platform/host.hpp"
#include "platform/pc.hpp"

namespace display_test {

class ClockHost : public platform::Host {
 public:
  std::uint64_t NowMicros() override { return now_micros_; }
  std::uint64_t TimeOfDayMicros() override { return 0; }
  void SleepUntil(std::uint64_t deadline_micros) override;
  void WaitForKeys(platform::Keyboard& keyboard, std::uint64_t deadline_micros) override;

  // Called at every wait with the wait's start and end, before the clock moves.
  std::function<void(std::uint64_t from_micros, std::uint64_t to_micros)> on_sleep;

 private:
  std::uint64_t now_micros_ = 0;
};

// The end of the next retrace after `micros`, as the platform's retrace wait counts it.
std::uint64_t NextRetraceEnd(std::uint64_t micros);

// The characters of row y from column x_from to x_to (1-based, inclusive) as UTF-8.
std::string ScreenText(const platform::Pc& pc, int y, int x_from = 1, int x_to = 80);
// Image row r (0-based) of `image` as UTF-8, and its attributes.
std::string ImageRowText(const display::ScreenImage& image, int row);
std::vector<std::uint8_t> ImageRowAttributes(const display::ScreenImage& image, int row);

// The cell number at which the whole of `image` (one row) stands on the screen, or -1.
int FindImageRow(const platform::Pc& pc, const display::ScreenImage& image);

}  // namespace display_test
