#pragma once
// The terminal host's picture display: the machine rasterised as the window and the PNGs
// show it (same font, DAC colours, blink and cursor phases), sent in sixel or kitty
// graphics. Only the text rows whose cells changed are rasterised again, and only pixel
// rows that changed go out; a DAC change (a fade step, a flash) sends the frame. A piece
// shown in a look of its own (its font, 8-pixel letters) is drawn in it, at its size.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "hosts/pixels/graphics_probe.hpp"
#include "hosts/pixels/pixel_display.hpp"
#include "hosts/pixels/pixel_layout.hpp"
#include "hosts/terminal/terminal_session.hpp"
#include "picture/dac_colour.hpp"
#include "picture/screen_frame.hpp"
#include "picture/text_rasteriser.hpp"
#include "picture/vga_font.hpp"
#include "platform/pc.hpp"
#include "platform/vga.hpp"

namespace terminal {

class PixelScreen {
 public:
  // `reports` are the terminal's answers to the probe (its cell size and image limits).
  PixelScreen(pixels::Protocol protocol, const pixels::GraphicsSupport& reports,
              picture::VgaFont font, picture::BlinkChoice blink, pixels::Alignment alignment);

  // Lays the picture out for a terminal of `size`; false when it doesn't fit. The next
  // Draw sends the whole picture.
  bool Resize(TerminalSize size);
  // Appends the bytes that show the machine at `now_micros`: the cells `shown` (the
  // machine's, or a view looked back at), the cursor only where `cursor_shown`.
  void Draw(const platform::Pc& pc, const platform::ScreenBuffer& shown, bool cursor_shown,
            std::uint64_t now_micros, std::string& out);
  void Draw(const platform::Pc& pc, std::uint64_t now_micros, std::string& out) {
    Draw(pc, pc.Screen(), true, now_micros, out);
  }
  // Whether a blink or cursor phase changed the picture since the last Draw, and when one
  // may next.
  bool LookChanged(const platform::Pc& pc, const platform::ScreenBuffer& shown, bool cursor_shown,
                   std::uint64_t now_micros) const;
  std::uint64_t NextLookChangeMicros(const platform::Pc& pc, const platform::ScreenBuffer& shown,
                                     bool cursor_shown, std::uint64_t now_micros) const;

  // What removes the picture on the way out (see TerminalSession::SetLeaveBytes).
  std::string LeaveBytes() const { return display_.LeaveBytes(); }
  // The notice for a terminal too small for the picture.
  std::string TooSmallNotice(TerminalSize size) const;
  // What a terminal of `size` told of its pixels, for the note on sizes that can't be
  // used (Layout().sizes_unusable): "system 65535x65535, cell 65536x65536".
  std::string ToldSizes(TerminalSize size) const;
  const pixels::PixelLayout& Layout() const { return layout_; }

 private:
  picture::FrameLook LookOf(const platform::Pc& pc, const platform::ScreenBuffer& shown,
                            bool cursor_shown, std::uint64_t now_micros) const;
  // Brings image_ up to the machine in `look`; returns the pixel rows that may have
  // changed, or nothing when all may have.
  std::optional<pixels::RowBand> Rasterise(const platform::Pc& pc,
                                           const platform::ScreenBuffer& shown,
                                           const picture::FrameLook& look);
  // The layout for a picture of `width` x `height` in the terminal's size.
  void LayOut(int width, int height);

  pixels::Protocol protocol_;
  pixels::GraphicsSupport reports_;
  picture::VgaFont font_;
  picture::BlinkChoice blink_;
  pixels::Alignment alignment_;
  TerminalSize size_{};
  pixels::PixelLayout layout_;
  int laid_width_ = picture::kScreenPixelWidth;  // the picture size layout_ is for
  int laid_height_ = picture::kScreenPixelHeight;
  pixels::PixelDisplay display_;
  picture::RgbImage image_;
  picture::FrameLook shown_look_;
  platform::DacTable shown_dac_{};
  std::array<picture::Rgb8, 16> shown_colours_{};
  std::array<std::uint8_t, platform::kScreenBytes> shown_cells_{};
  int shown_cell_width_ = 0;  // the look image_ is drawn in
  std::shared_ptr<const platform::TextFont> shown_font_;
  bool drawn_ = false;    // image_ holds a picture of shown_cells_ in shown_look_
  bool cleared_ = false;  // the terminal's text cleared since the last resize
};

// The room of a terminal of `size`, with what the probe's reports add.
pixels::TerminalRoom RoomOf(TerminalSize size, const pixels::GraphicsSupport& reports);

}  // namespace terminal
