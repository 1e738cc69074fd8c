#pragma once
// What the console driver leaves behind, for comparing two ways of feeding it.

#include <cstdint>

#include "platform/console_driver.hpp"
#include "platform/screen_buffer.hpp"

namespace platform {

struct DriverState {
  ScreenBuffer screen;
  CursorPosition cursor{};
  std::uint8_t attribute = 0;
  CursorPosition saved{};

  // Takes the driver's cursor, attribute and saved position (the screen is its own).
  void Capture(const ConsoleDriver& driver) {
    cursor = driver.Cursor();
    attribute = driver.CurrentAttribute();
    saved = driver.SavedPosition();
  }
};

inline bool operator==(const DriverState& a, const DriverState& b) {
  return a.screen.Bytes() == b.screen.Bytes() && a.cursor == b.cursor &&
         a.attribute == b.attribute && a.saved == b.saved;
}

}  // namespace platform
