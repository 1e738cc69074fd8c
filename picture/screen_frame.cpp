#include "picture/screen_frame.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "picture/dac_colour.hpp"
#include "picture/text_look.hpp"
#include "platform/host.hpp"

namespace picture {
namespace {

constexpr std::uint64_t kMicrosPerSecond = 1'000'000;
constexpr int kScanLineMask = 0x1F;

bool IsLineDrawing(std::uint8_t character) { return character >= 0xC0 && character <= 0xDF; }

}  // namespace

std::uint64_t FrameAt(std::uint64_t micros) {
  return micros * platform::kRetraceHz / kMicrosPerSecond;
}

std::uint64_t NextPhaseChangeMicros(std::uint64_t micros, int half_period_frames) {
  const auto half = static_cast<std::uint64_t>(half_period_frames);
  const std::uint64_t next_frame = (FrameAt(micros) / half + 1) * half;
  // The first whole microsecond at which FrameAt reads next_frame.
  return (next_frame * kMicrosPerSecond + platform::kRetraceHz - 1) / platform::kRetraceHz;
}

bool PhaseOn(std::uint64_t micros, int half_period_frames) {
  return (FrameAt(micros) / static_cast<std::uint64_t>(half_period_frames)) % 2 == 0;
}

bool HasBlinkingCells(const platform::ScreenBuffer& screen) {
  // Four cells at a time: the blink bit of each attribute byte (the odd bytes).
  constexpr std::uint64_t kBlinkBits =
      std::endian::native == std::endian::little ? 0x8000800080008000ULL : 0x0080008000800080ULL;
  const auto& bytes = screen.Bytes();
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t cells = 0;
    std::memcpy(&cells, bytes.data() + i, 8);
    if ((cells & kBlinkBits) != 0) return true;
  }
  for (i += 1; i < bytes.size(); i += 2) {
    if ((bytes[i] & 0x80) != 0) return true;
  }
  return false;
}

bool CursorHasLines(platform::CursorShape shape, int cell_height) {
  const int start = shape.start_line & kScanLineMask;
  return shape.Visible() && start <= (shape.end_line & kScanLineMask) && start < cell_height;
}

std::uint64_t NextLookChangeMicros(std::uint64_t micros, const platform::ScreenBuffer& screen,
                                   BlinkMode blink, platform::CursorShape shape, int cell_height) {
  std::uint64_t next = platform::kForever;
  if (blink == BlinkMode::kBlink && HasBlinkingCells(screen)) {
    next = std::min(next, NextPhaseChangeMicros(micros, kBlinkHalfPeriodFrames));
  }
  if (CursorHasLines(shape, cell_height)) {
    next = std::min(next, NextPhaseChangeMicros(micros, kCursorHalfPeriodFrames));
  }
  return next;
}

FrameLook LookAt(std::uint64_t micros, const platform::ScreenBuffer& screen, BlinkMode blink,
                 platform::CursorPosition cursor, platform::CursorShape shape, int cell_height) {
  FrameLook look;
  if (blink == BlinkMode::kBlink && HasBlinkingCells(screen)) {
    look.blink_visible = PhaseOn(micros, kBlinkHalfPeriodFrames);
  }
  if (CursorHasLines(shape, cell_height) && PhaseOn(micros, kCursorHalfPeriodFrames)) {
    look.cursor_drawn = true;
    look.cursor = cursor;
    look.shape = shape;
  }
  return look;
}

void DrawCursor(const platform::ScreenBuffer& screen, const platform::Vga& vga,
                platform::CursorPosition cursor, platform::CursorShape shape, RgbImage& image) {
  const int cell_width = CellWidthOf(vga);
  const int cell_height = CellHeightOf(vga);
  if (!CursorHasLines(shape, cell_height) || cursor.x < 1 || cursor.x > platform::kColumns ||
      cursor.y < 1 || cursor.y > platform::kRows ||
      image.width != platform::kColumns * cell_width ||
      image.height != platform::kRows * cell_height) {
    return;
  }
  const std::uint8_t character = screen.Character(cursor.x, cursor.y);
  const Rgb8 rgb = AttributeColourRgb(vga, screen.Attribute(cursor.x, cursor.y) & 0x0F);
  const int columns = IsLineDrawing(character) ? cell_width : VgaFont::kGlyphWidth;
  const int first_line = shape.start_line & kScanLineMask;
  const int last_line = std::min(shape.end_line & kScanLineMask, cell_height - 1);
  const int left = (cursor.x - 1) * cell_width;
  const int top = (cursor.y - 1) * cell_height;
  for (int line = first_line; line <= last_line; ++line) {
    for (int column = 0; column < columns; ++column) {
      const auto at = static_cast<std::size_t>(((top + line) * image.width + left + column) * 3);
      for (std::size_t c = 0; c < 3; ++c) image.pixels[at + c] = rgb[c];
    }
  }
}

void DrawFrame(const platform::ScreenBuffer& screen, const platform::Vga& vga, const VgaFont& font,
               BlinkMode blink, const FrameLook& look, RgbImage& image) {
  RasteriseScreen(screen, vga, font, {blink, look.blink_visible}, image);
  if (look.cursor_drawn) DrawCursor(screen, vga, look.cursor, look.shape, image);
}

}  // namespace picture
