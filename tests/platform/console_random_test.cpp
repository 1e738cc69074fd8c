// Random byte streams through the console driver, shaped like broken and hostile art: runs
// of sequence bytes (ESC, '[', digits, ';', leaders, finals), controls and glyphs. Whatever
// comes, the cursor and the saved position stay on the screen, and a stream drawn in one
// write leaves the state that the same stream in random pieces leaves. Under the sanitizer
// build this is also a small fuzzer of the parser.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "platform/console_driver.hpp"
#include "platform/screen_buffer.hpp"

namespace platform {
namespace {

std::string RandomStream(std::mt19937& random) {
  static constexpr std::string_view kSequenceBytes =
      "\x1B\x1B[[[0123456789;;;?=>:\"'ABCDHfJKmsuhlnpqR";
  static constexpr std::string_view kControls = "\r\n\x08\t\x07";
  std::string stream;
  const std::size_t length = random() % 600;
  while (stream.size() < length) {
    switch (random() % 4) {
      case 0:
        stream += kSequenceBytes[random() % kSequenceBytes.size()];
        break;
      case 1:
        stream += kControls[random() % kControls.size()];
        break;
      case 2:
        stream += "\x1B[" + std::to_string(random() % 100000) + ";" +
                  std::to_string(random() % 300) + "HDBAC"[random() % 5];
        break;
      default:
        stream += static_cast<char>(random() % 256);
    }
  }
  return stream;
}

bool OnScreen(CursorPosition place) {
  return place.x >= 1 && place.x <= kColumns && place.y >= 1 && place.y <= kRows;
}

TEST(ConsoleRandom, AnyStreamKeepsTheCursorOnTheScreenAndDrawsAlikeInPieces) {
  std::mt19937 random(1994);
  for (int round = 0; round < 2000; ++round) {
    const std::string stream = RandomStream(random);

    ScreenBuffer whole_screen;
    ConsoleDriver whole(whole_screen);
    whole.Write(stream);

    ScreenBuffer pieces_screen;
    ConsoleDriver pieces(pieces_screen);
    for (std::size_t at = 0; at < stream.size();) {
      const std::size_t n = 1 + random() % 17;
      pieces.Write(std::string_view(stream).substr(at, n));
      at += n;
      ASSERT_TRUE(OnScreen(pieces.Cursor())) << "round " << round;
      ASSERT_TRUE(OnScreen(pieces.SavedPosition())) << "round " << round;
    }

    ASSERT_EQ(whole_screen.Bytes(), pieces_screen.Bytes()) << "round " << round;
    ASSERT_EQ(whole.Cursor(), pieces.Cursor()) << "round " << round;
    ASSERT_EQ(whole.SavedPosition(), pieces.SavedPosition()) << "round " << round;
    ASSERT_EQ(whole.CurrentAttribute(), pieces.CurrentAttribute()) << "round " << round;
  }
}

}  // namespace
}  // namespace platform
