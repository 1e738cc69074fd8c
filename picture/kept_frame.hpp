#pragma once
// A picture of the machine kept from one frame to the next and redrawn only where it
// changed, for a display that sends or uploads only the changed part (a window's texture,
// a terminal's image). A text row is drawn again when one of its cells changed, when the
// blink phase turned and it holds a blinking cell, or when the cursor left it or came to
// it (or changed shape or phase on it); a change of the sixteen colours the DAC shows, or
// of the blink mode, or of the look (the characters' width, the font), draws everything. The kept
// picture equals DrawFrame of the same state, pixel for pixel.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "picture/dac_colour.hpp"
#include "picture/screen_frame.hpp"
#include "picture/text_rasteriser.hpp"
#include "picture/vga_font.hpp"
#include "platform/screen_buffer.hpp"
#include "platform/vga.hpp"

namespace picture {

// Text rows `first_row` .. `first_row + row_count - 1` (0-based); in pixels, the band
// from y = first_row * h, h * row_count high, for cells h pixels high (the picture's
// height / 25).
struct RowBand {
  int first_row = 0;
  int row_count = 0;
  friend bool operator==(const RowBand&, const RowBand&) = default;
};

class KeptFrame {
 public:
  // Brings the picture to the state given and returns the bands drawn again, top first
  // (none: the picture is as it was). The first update, and the first after Forget,
  // draws the whole screen.
  std::span<const RowBand> Update(const platform::ScreenBuffer& screen, const platform::Vga& vga,
                                  const VgaFont& font, BlinkMode blink, const FrameLook& look);
  // The next update draws everything (the picture was lost, or a new font came).
  void Forget() { kept_ = false; }

  const RgbImage& Image() const { return image_; }

 private:
  using RowMarks = std::array<bool, platform::kRows>;
  void MarkChangedRows(const platform::ScreenBuffer& screen, const FrameLook& look,
                       RowMarks& marks) const;
  void Remember(const platform::ScreenBuffer& screen, const platform::Vga& vga, BlinkMode blink,
                const FrameLook& look, const std::array<Rgb8, 16>& colours);

  RgbImage image_{};
  bool kept_ = false;
  // What the kept picture shows.
  std::array<std::uint8_t, platform::kScreenBytes> cells_{};
  std::array<Rgb8, 16> colours_{};
  BlinkMode blink_ = BlinkMode::kBlink;
  FrameLook look_{};
  int cell_width_ = 0;
  std::shared_ptr<const platform::TextFont> font_;
  std::array<RowBand, platform::kRows> bands_{};
};

}  // namespace picture
