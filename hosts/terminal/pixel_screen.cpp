#include "hosts/terminal/pixel_screen.hpp"

#include <algorithm>
#include <utility>

namespace terminal {

pixels::TerminalRoom RoomOf(TerminalSize size, const pixels::GraphicsSupport& reports) {
  return pixels::TerminalRoom{size.columns,           size.rows,
                              size.width_px,          size.height_px,
                              reports.cell_width_px,  reports.cell_height_px,
                              reports.text_width_px,  reports.text_height_px,
                              reports.sixel_max_width_px, reports.sixel_max_height_px};
}

PixelScreen::PixelScreen(pixels::Protocol protocol, const pixels::GraphicsSupport& reports,
                         picture::VgaFont font, picture::BlinkMode blink,
                         pixels::Alignment alignment)
    : protocol_(protocol),
      reports_(reports),
      font_(std::move(font)),
      blink_(blink),
      alignment_(alignment),
      display_(protocol) {}

bool PixelScreen::Resize(TerminalSize size) {
  layout_ = pixels::ChooseLayout(RoomOf(size, reports_), protocol_, alignment_,
                                 picture::kScreenPixelWidth, picture::kScreenPixelHeight);
  display_.SetLayout(layout_);
  cleared_ = false;
  return layout_.fits;
}

void PixelScreen::Draw(const platform::Pc& pc, std::uint64_t now_micros, std::string& out) {
  const picture::FrameLook look = LookOf(pc, now_micros);
  picture::DrawFrame(pc.Screen(), pc.Video(), font_, blink_, look, image_);
  if (!cleared_) {
    out += "\x1B[2J";  // a notice or an earlier picture's place
    cleared_ = true;
  }
  const bool new_colours = pc.Video().Dac() != shown_dac_;
  display_.Update({image_.width, image_.height, image_.pixels}, new_colours, out);
  shown_look_ = look;
  shown_dac_ = pc.Video().Dac();
}

picture::FrameLook PixelScreen::LookOf(const platform::Pc& pc, std::uint64_t now_micros) const {
  return picture::LookAt(now_micros, pc.Screen(), blink_, pc.Console().Cursor(),
                         pc.Video().GetCursorShape());
}

bool PixelScreen::LookChanged(const platform::Pc& pc, std::uint64_t now_micros) const {
  return LookOf(pc, now_micros) != shown_look_;
}

std::uint64_t PixelScreen::NextLookChangeMicros(const platform::Pc& pc,
                                                std::uint64_t now_micros) const {
  std::uint64_t next = platform::kForever;
  if (blink_ == picture::BlinkMode::kBlink && picture::HasBlinkingCells(pc.Screen())) {
    next = std::min(next,
                    picture::NextPhaseChangeMicros(now_micros, picture::kBlinkHalfPeriodFrames));
  }
  if (picture::CursorHasLines(pc.Video().GetCursorShape())) {
    next = std::min(next,
                    picture::NextPhaseChangeMicros(now_micros, picture::kCursorHalfPeriodFrames));
  }
  return next;
}

std::string PixelScreen::TooSmallNotice(TerminalSize size) const {
  const int rows_free = layout_.cell_height_px > 0 ? layout_.cell_height_px : 16;
  std::string notice = "\x1b[0m\x1b[2J\x1b[H\x1b[?25l";
  notice += "zarneview needs " + std::to_string(picture::kScreenPixelWidth) + "x" +
            std::to_string(picture::kScreenPixelHeight + rows_free) + " pixels.\r\n";
  notice += "This terminal is " + std::to_string(size.columns * layout_.cell_width_px) + "x" +
            std::to_string(size.rows * layout_.cell_height_px) + ".\r\nEnlarge it to go on.";
  return notice;
}

}  // namespace terminal
