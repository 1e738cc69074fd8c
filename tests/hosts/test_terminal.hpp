#pragma once
// A small, strict model of an 80x25 terminal for the frame writer's tests: it plays the
// sequences the writer uses (CUP, CUF, CUB, CUU, CUD, CHA, VPA, CR, LF, ED, ECH in the
// background in force, SGR, cursor visibility, synchronised update) and counts anything
// else as unknown, so that a stray control code or sequence shows up. Also a host that
// does nothing, for a machine built only to draw images.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "hosts/terminal/terminal_host.hpp"
#include "platform/host.hpp"
#include "platform/screen_buffer.hpp"
#include "platform/vga.hpp"

namespace terminal {

class TestTerminal {
 public:
  static constexpr std::int64_t kDefault = -1;
  struct Cell {
    char32_t glyph = U' ';
    std::int64_t foreground = kDefault;
    std::int64_t background = kDefault;
    bool blink = false;
  };

  void Play(std::string_view bytes);
  // The row's glyphs in UTF-8.
  std::string RowText(int y) const;
  // Whether every cell looks as the machine's cell does in `mode`; reports the first
  // difference as a test failure.
  bool Shows(std::span<const std::uint8_t, platform::kScreenBytes> screen,
             std::span<const std::uint8_t, platform::kDacBytes> dac, ColourMode mode) const;

  std::array<Cell, platform::kCells> cells{};
  int x = 0;
  int y = 0;
  bool cursor_shown = true;
  int unknown_sequences = 0;

 private:
  void Print(char32_t glyph);
  void Sequence(std::string_view parameters, char final_byte);
  void Rendition(std::string_view parameters);

  bool pending_wrap_ = false;
  Cell pen_{};
};

class NullHost final : public platform::Host {
 public:
  std::uint64_t NowMicros() override { return 0; }
  std::uint64_t TimeOfDayMicros() override { return 0; }
  void SleepUntil(std::uint64_t) override {}
  void WaitForKeys(platform::Keyboard&, std::uint64_t) override {}
};

}  // namespace terminal
