#include "tests/display/display_test_support.hpp"

#include <algorithm>

#include "platform/cp437.hpp"

namespace display_test {

void ClockHost::SleepUntil(std::uint64_t deadline_micros) {
  if (on_sleep) on_sleep(now_micros_, deadline_micros);
  now_micros_ = std::max(now_micros_, deadline_micros);
}

void ClockHost::WaitForKeys(platform::Keyboard& /*keyboard*/, std::uint64_t deadline_micros) {
  if (deadline_micros != platform::kForever) now_micros_ = std::max(now_micros_, deadline_micros);
}

std::uint64_t NextRetraceEnd(std::uint64_t micros) {
  return platform::Pc::NextRetraceEndMicros(micros);
}

std::string ScreenText(const platform::Pc& pc, int y, int x_from, int x_to) {
  std::string cp437;
  for (int x = x_from; x <= x_to; ++x)
    cp437.push_back(static_cast<char>(pc.Screen().Character(x, y)));
  return platform::Cp437ToUtf8(cp437);
}

std::string ImageRowText(const display::ScreenImage& image, int row) {
  std::string cp437;
  const auto cells = image.Cells();
  for (std::size_t i = 0; i < image.Width(); ++i) {
    cp437.push_back(
        static_cast<char>(cells[2 * (static_cast<std::size_t>(row) * image.Width() + i)]));
  }
  return platform::Cp437ToUtf8(cp437);
}

std::vector<std::uint8_t> ImageRowAttributes(const display::ScreenImage& image, int row) {
  std::vector<std::uint8_t> out;
  const auto cells = image.Cells();
  for (std::size_t i = 0; i < image.Width(); ++i) {
    out.push_back(cells[2 * (static_cast<std::size_t>(row) * image.Width() + i) + 1]);
  }
  return out;
}

int FindImageRow(const platform::Pc& pc, const display::ScreenImage& image) {
  const auto& bytes = pc.Screen().Bytes();
  const auto row = image.Cells().first(2 * std::size_t{image.Width()});
  for (std::size_t at = 0; at + row.size() <= bytes.size(); at += 2) {
    if (std::equal(row.begin(), row.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at))) {
      return static_cast<int>(at / 2);
    }
  }
  return -1;
}

}  // namespace display_test
