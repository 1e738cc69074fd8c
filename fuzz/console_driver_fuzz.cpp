// DOS's console output and the driver on any bytes in writes of any size. The first byte
// tells how many split lengths follow; the rest, up to its first 26 (which would end a
// write, so that pieces would be other streams), is what is written. The same bytes
// written whole, in the chosen pieces and one byte at a time must leave the same screen,
// cursor, attribute, saved position and DOS column count, and after every write the
// cursor and the saved place are on the screen.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "platform/console_driver.hpp"
#include "platform/console_output.hpp"
#include "platform/screen_buffer.hpp"

namespace {

using platform::ConsoleDriver;
using platform::ConsoleOutput;
using platform::CursorPosition;
using platform::ScreenBuffer;

struct Drawn {
  ScreenBuffer screen;
  CursorPosition cursor{};
  CursorPosition saved{};
  std::uint8_t attribute = 0;
  std::uint8_t column = 0;  // DOS's column count
};

bool OnScreen(CursorPosition place) {
  return place.x >= 1 && place.x <= platform::kColumns && place.y >= 1 &&
         place.y <= platform::kRows;
}

void CheckPlaces(const ConsoleDriver& driver) {
  FUZZ_CHECK(OnScreen(driver.Cursor()));
  FUZZ_CHECK(OnScreen(driver.SavedPosition()));
}

void Take(Drawn& drawn, const ConsoleDriver& driver, const ConsoleOutput& output) {
  drawn.cursor = driver.Cursor();
  drawn.saved = driver.SavedPosition();
  drawn.attribute = driver.CurrentAttribute();
  drawn.column = output.Column();
}

bool Same(const Drawn& a, const Drawn& b) {
  return a.screen.Bytes() == b.screen.Bytes() && a.cursor == b.cursor && a.saved == b.saved &&
         a.attribute == b.attribute && a.column == b.column;
}

// Writes `bytes` in pieces whose lengths cycle through `lengths` (empty: one write).
void Draw(Drawn& drawn, std::span<const std::uint8_t> bytes,
          const std::vector<std::size_t>& lengths) {
  ConsoleDriver driver(drawn.screen);
  ConsoleOutput output(driver);
  // Empty writes too, but only one round of them when no length moves on.
  const bool moving =
      std::any_of(lengths.begin(), lengths.end(), [](std::size_t n) { return n > 0; });
  for (std::size_t i = 0; !bytes.empty() && (i < lengths.size() || (moving && !lengths.empty()));
       ++i) {
    const std::size_t n = std::min(lengths[i % lengths.size()], bytes.size());
    output.Write(bytes.first(n));
    CheckPlaces(driver);
    bytes = bytes.subspan(n);
  }
  output.Write(bytes);
  CheckPlaces(driver);
  Take(drawn, driver, output);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const std::size_t split_count = input.Byte() % 8;
  std::vector<std::size_t> lengths;
  for (std::size_t i = 0; i < split_count; ++i) lengths.push_back(input.Byte());  // 0 too
  std::span<const std::uint8_t> bytes = input.Rest();
  bytes = bytes.first(static_cast<std::size_t>(
      std::find(bytes.begin(), bytes.end(), std::uint8_t{26}) - bytes.begin()));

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
