#pragma once
// One picture of the machine as a VGA shows it at a moment: the rasterised screen with the
// blink phase of that moment, and the text cursor drawn over it. The VGA counts frames of
// 70 Hz: blinking characters show for 16 frames and hide for 16, the cursor shows for 8
// and hides for 8.

#include <cstdint>

#include "picture/text_rasteriser.hpp"
#include "picture/vga_font.hpp"
#include "platform/console_driver.hpp"
#include "platform/vga.hpp"

namespace picture {

inline constexpr int kCursorHalfPeriodFrames = 8;

// Frames of 70 Hz since power-on.
std::uint64_t FrameAt(std::uint64_t micros);
// The first moment after `micros` at which a phase of `half_period_frames` changes.
std::uint64_t NextPhaseChangeMicros(std::uint64_t micros, int half_period_frames);
bool PhaseOn(std::uint64_t micros, int half_period_frames);

// What decides the picture, beyond the screen and the DAC.
struct FrameLook {
  bool blink_visible = true;  // blinking characters show
  bool cursor_drawn = false;  // the cursor is visible and in its shown phase
  platform::CursorPosition cursor{};
  platform::CursorShape shape{};
  friend bool operator==(const FrameLook&, const FrameLook&) = default;
};

// Whether any cell has attribute bit 7 set: only then does the blink phase show.
bool HasBlinkingCells(const platform::ScreenBuffer& screen);
// The cursor shape shows scan lines in a cell `cell_height` lines high: visible, its start
// line not past its end line nor below the cell (so a 16-line cursor shape shows nothing in
// a cell of 8 lines, as on the VGA).
bool CursorHasLines(platform::CursorShape shape, int cell_height = kCellPixelHeight);

// The first moment after `micros` at which the picture of `screen` with the cursor in
// `shape` can change by a phase alone (blinking cells in kBlink mode, a cursor with scan
// lines); platform::kForever when nothing on it blinks.
std::uint64_t NextLookChangeMicros(std::uint64_t micros, const platform::ScreenBuffer& screen,
                                   BlinkMode blink, platform::CursorShape shape,
                                   int cell_height = kCellPixelHeight);

// The look at `micros`: phases that can't be seen are kept at their shown value, so that
// a picture changes only when something visible does.
FrameLook LookAt(std::uint64_t micros, const platform::ScreenBuffer& screen, BlinkMode blink,
                 platform::CursorPosition cursor, platform::CursorShape shape,
                 int cell_height = kCellPixelHeight);

// Draws the text cursor into `image`: the scan lines from the shape's start line to its
// end line (at most the cell's last) across the glyph's eight columns, and a ninth for
// the line-drawing characters, in the foreground colour of the cell under it; the cell of
// the size the VGA's look gives (text_look.hpp).
void DrawCursor(const platform::ScreenBuffer& screen, const platform::Vga& vga,
                platform::CursorPosition cursor, platform::CursorShape shape, RgbImage& image);

// The whole picture: the screen rasterised in the look's blink phase, and the cursor.
void DrawFrame(const platform::ScreenBuffer& screen, const platform::Vga& vga, const VgaFont& font,
               BlinkMode blink, const FrameLook& look, RgbImage& image);

}  // namespace picture
