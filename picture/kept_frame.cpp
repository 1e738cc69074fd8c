#include "picture/kept_frame.hpp"

#include <algorithm>
#include <cstddef>

namespace picture {
namespace {

constexpr std::size_t kRowBytes = 2 * platform::kColumns;

std::array<Rgb8, 16> ShownColours(const platform::Vga& vga) {
  std::array<Rgb8, 16> colours{};
  for (int colour = 0; colour < 16; ++colour) {
    colours[static_cast<std::size_t>(colour)] = AttributeColourRgb(vga, colour);
  }
  return colours;
}

bool SameCursor(const FrameLook& a, const FrameLook& b) {
  return a.cursor_drawn == b.cursor_drawn && a.cursor == b.cursor && a.shape == b.shape;
}

// The text row (0-based) that a drawn cursor covers, or -1.
int CursorRow(const FrameLook& look) {
  if (!look.cursor_drawn || look.cursor.y < 1 || look.cursor.y > platform::kRows) return -1;
  return look.cursor.y - 1;
}

bool RowBlinks(const std::array<std::uint8_t, platform::kScreenBytes>& bytes, int row) {
  const std::size_t start = static_cast<std::size_t>(row) * kRowBytes;
  for (std::size_t i = start + 1; i < start + kRowBytes; i += 2) {
    if ((bytes[i] & 0x80) != 0) return true;
  }
  return false;
}

}  // namespace

void KeptFrame::MarkChangedRows(const platform::ScreenBuffer& screen, const FrameLook& look,
                                RowMarks& marks) const {
  const auto& bytes = screen.Bytes();
  const bool blink_turned = look.blink_visible != look_.blink_visible;
  for (int row = 0; row < platform::kRows; ++row) {
    const auto start = static_cast<std::ptrdiff_t>(static_cast<std::size_t>(row) * kRowBytes);
    const auto end = start + static_cast<std::ptrdiff_t>(kRowBytes);
    marks[static_cast<std::size_t>(row)] =
        !std::equal(bytes.begin() + start, bytes.begin() + end, cells_.begin() + start) ||
        (blink_turned && RowBlinks(bytes, row));
  }
  if (!SameCursor(look, look_)) {
    for (const int row : {CursorRow(look_), CursorRow(look)}) {
      if (row >= 0) marks[static_cast<std::size_t>(row)] = true;
    }
  }
}

void KeptFrame::Remember(const platform::ScreenBuffer& screen, const platform::Vga& vga,
                         BlinkMode blink, const FrameLook& look,
                         const std::array<Rgb8, 16>& colours) {
  cells_ = screen.Bytes();
  cell_width_ = vga.CharacterWidth();
  font_ = vga.LoadedFont();
  colours_ = colours;
  blink_ = blink;
  look_ = look;
  kept_ = true;
}

std::span<const RowBand> KeptFrame::Update(const platform::ScreenBuffer& screen,
                                           const platform::Vga& vga, const VgaFont& font,
                                           BlinkMode blink, const FrameLook& look) {
  const std::array<Rgb8, 16> colours = ShownColours(vga);
  RowMarks marks{};
  const bool new_look = vga.CharacterWidth() != cell_width_ || vga.LoadedFont() != font_;
  if (!kept_ || blink != blink_ || colours != colours_ || new_look) {
    marks.fill(true);
  } else {
    MarkChangedRows(screen, look, marks);
  }
  const RasterOptions options{blink, look.blink_visible};
  const int cursor_row = CursorRow(look);
  std::size_t band_count = 0;
  for (int row = 0; row < platform::kRows;) {
    if (!marks[static_cast<std::size_t>(row)]) {
      ++row;
      continue;
    }
    int end = row + 1;
    while (end < platform::kRows && marks[static_cast<std::size_t>(end)]) ++end;
    RasteriseRows(screen, vga, font, options, row, end - row, image_);
    if (cursor_row >= row && cursor_row < end) {
      DrawCursor(screen, vga, look.cursor, look.shape, image_);
    }
    bands_[band_count++] = {row, end - row};
    row = end;
  }
  Remember(screen, vga, blink, look, colours);
  return std::span<const RowBand>(bands_.data(), band_count);
}

}  // namespace picture
