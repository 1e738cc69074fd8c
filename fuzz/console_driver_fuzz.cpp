// The console driver on any bytes in writes of any size. The first byte tells how many
// split lengths follow; the rest is what is written. The same bytes written whole, in the
// chosen pieces and one byte at a time must leave the same screen, cursor, attribute and
// saved position, and after every write the cursor and the saved place are on the screen.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "platform/console_driver.hpp"
#include "platform/screen_buffer.hpp"

namespace {

using platform::ConsoleDriver;
using platform::CursorPosition;
using platform::ScreenBuffer;

struct Drawn {
  ScreenBuffer screen;
  CursorPosition cursor{};
  CursorPosition saved{};
  std::uint8_t attribute = 0;
};

bool OnScreen(CursorPosition place) {
  return place.x >= 1 && place.x <= platform::kColumns && place.y >= 1 &&
         place.y <= platform::kRows;
}

void CheckPlaces(const ConsoleDriver& driver) {
  FUZZ_CHECK(OnScreen(driver.Cursor()));
  FUZZ_CHECK(OnScreen(driver.SavedPosition()));
}

void Take(Drawn& drawn, const ConsoleDriver& driver) {
  drawn.cursor = driver.Cursor();
  drawn.saved = driver.SavedPosition();
  drawn.attribute = driver.CurrentAttribute();
}

bool Same(const Drawn& a, const Drawn& b) {
  return a.screen.Bytes() == b.screen.Bytes() && a.cursor == b.cursor && a.saved == b.saved &&
         a.attribute == b.attribute;
}

// Writes `bytes` in pieces whose lengths cycle through `lengths` (empty: one write).
void Draw(Drawn& drawn, std::span<const std::uint8_t> bytes,
          const std::vector<std::size_t>& lengths) {
  ConsoleDriver driver(drawn.screen);
  // Empty writes too, but only one round of them when no length moves on.
  const bool moving =
      std::any_of(lengths.begin(), lengths.end(), [](std::size_t n) { return n > 0; });
  for (std::size_t i = 0; !bytes.empty() && (i < lengths.size() || (moving && !lengths.empty()));
       ++i) {
    const std::size_t n = std::min(lengths[i % lengths.size()], bytes.size());
    driver.Write(bytes.first(n));
    CheckPlaces(driver);
    bytes = bytes.subspan(n);
  }
  driver.Write(bytes);
  CheckPlaces(driver);
  Take(drawn, driver);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const std::size_t split_count = input.Byte() % 8;
  std::vector<std::size_t> lengths;
  for (std::size_t i = 0; i < split_count; ++i) lengths.push_back(input.Byte());  // 0 too
  const std::span<const std::uint8_t> bytes = input.Rest();

  Drawn whole;
  Draw(whole, bytes, {});
  Drawn pieces;
  Draw(pieces, bytes, lengths);
  FUZZ_CHECK(Same(whole, pieces));
  Drawn single;
  Draw(single, bytes, {1});
  FUZZ_CHECK(Same(whole, single));
  return 0;
}
