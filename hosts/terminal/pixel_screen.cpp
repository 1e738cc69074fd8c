#include "hosts/terminal/pixel_screen.hpp"

#include <algorithm>
#include <utility>

#include "picture/text_look.hpp"

namespace terminal {
namespace {

// The text row (from 0) the look's cursor is on.
int CursorRow(const picture::FrameLook& look) {
  return std::clamp(look.cursor.y - 1, 0, platform::kRows - 1);
}

}  // namespace

pixels::TerminalRoom RoomOf(TerminalSize size, const pixels::GraphicsSupport& reports) {
  return pixels::TerminalRoom{size.columns,
                              size.rows,
                              size.width_px,
                              size.height_px,
                              reports.cell_width_px,
                              reports.cell_height_px,
                              reports.text_width_px,
                              reports.text_height_px,
                              reports.sixel_max_width_px,
                              reports.sixel_max_height_px};
}

PixelScreen::PixelScreen(pixels::Protocol protocol, const pixels::GraphicsSupport& reports,
                         picture::VgaFont font, picture::BlinkChoice blink,
                         pixels::Alignment alignment)
    : protocol_(protocol),
      reports_(reports),
      font_(std::move(font)),
      blink_(blink),
      alignment_(alignment),
      display_(protocol) {}

bool PixelScreen::Resize(TerminalSize size) {
  size_ = size;
  LayOut(laid_width_, laid_height_);
  drawn_ = false;
  return layout_.fits;
}

void PixelScreen::LayOut(int width, int height) {
  layout_ = pixels::ChooseLayout(RoomOf(size_, reports_), protocol_, alignment_, width, height);
  display_.SetLayout(layout_);
  laid_width_ = width;
  laid_height_ = height;
  cleared_ = false;
}

void PixelScreen::Draw(const platform::Pc& pc, const platform::ScreenBuffer& shown,
                       bool cursor_shown, std::uint64_t now_micros, std::string& out) {
  const picture::FrameLook look = LookOf(pc, shown, cursor_shown, now_micros);
  const std::optional<pixels::RowBand> rows = Rasterise(pc, shown, look);
  // A piece's own look makes a picture of another size (never larger than the VGA's own):
  // laid out afresh, the old picture's place cleared.
  if (image_.width != laid_width_ || image_.height != laid_height_) {
    LayOut(image_.width, image_.height);
  }
  if (!cleared_) {
    // A notice or an earlier picture's place; the margin around the picture black, as a
    // monitor's (erased in the background in force: 40, and 48;2 where it is known).
    out += "\x1B[0;40m\x1B[48;2;0;0;0m\x1B[2J\x1B[0m";
    cleared_ = true;
  }
  const bool new_colours = pc.Video().Dac() != shown_dac_;
  display_.Update({image_.width, image_.height, image_.pixels}, new_colours, out, rows);
  shown_dac_ = pc.Video().Dac();
}

std::optional<pixels::RowBand> PixelScreen::Rasterise(const platform::Pc& pc,
                                                      const platform::ScreenBuffer& shown,
                                                      const picture::FrameLook& look) {
  std::array<picture::Rgb8, 16> colours{};
  for (int colour = 0; colour < 16; ++colour) {
    colours[static_cast<std::size_t>(colour)] = picture::AttributeColourRgb(pc.Video(), colour);
  }
  const auto& cells = shown.Bytes();
  const platform::Vga& vga = pc.Video();
  const bool new_look =
      vga.CharacterWidth() != shown_cell_width_ || vga.LoadedFont() != shown_font_;
  const bool all = !drawn_ || new_look || colours != shown_colours_ ||
                   look.blink_visible != shown_look_.blink_visible;
  // The text rows whose cells changed, and those the cursor leaves or comes to.
  int first = 0;
  int end = platform::kRows;
  if (!all) {
    first = platform::kRows;
    end = 0;
    auto take = [&](int row) {
      first = std::min(first, row);
      end = std::max(end, row + 1);
    };
    constexpr std::size_t kRowBytes = platform::kColumns * 2;
    for (int row = 0; row < platform::kRows; ++row) {
      const auto offset = static_cast<std::ptrdiff_t>(static_cast<std::size_t>(row) * kRowBytes);
      if (!std::equal(cells.begin() + offset,
                      cells.begin() + offset + static_cast<std::ptrdiff_t>(kRowBytes),
                      shown_cells_.begin() + offset)) {
        take(row);
      }
    }
    if (look != shown_look_) {
      if (shown_look_.cursor_drawn) take(CursorRow(shown_look_));
      if (look.cursor_drawn) take(CursorRow(look));
    }
  }
  if (first < end) {
    picture::RasteriseRows(shown, pc.Video(), font_,
                           {picture::ShownBlinkMode(blink_, pc.Video()), look.blink_visible}, first,
                           end - first, image_);
    // The cursor goes over its cell again wherever its row was drawn.
    if (look.cursor_drawn && CursorRow(look) >= first && CursorRow(look) < end) {
      picture::DrawCursor(shown, pc.Video(), look.cursor, look.shape, image_);
    }
  }
  shown_cells_ = cells;
  shown_colours_ = colours;
  shown_cell_width_ = vga.CharacterWidth();
  shown_font_ = vga.LoadedFont();
  shown_look_ = look;
  drawn_ = true;
  if (all) return std::nullopt;
  const int cell_height = picture::CellHeightOf(vga);
  return pixels::RowBand{first * cell_height, end * cell_height};
}

// A shape whose start line has bit 5 set shows no cursor, as on the VGA.
constexpr platform::CursorShape kNoCursor{0x20, 0};

picture::FrameLook PixelScreen::LookOf(const platform::Pc& pc, const platform::ScreenBuffer& shown,
                                       bool cursor_shown, std::uint64_t now_micros) const {
  return picture::LookAt(
      now_micros, shown, picture::ShownBlinkMode(blink_, pc.Video()), pc.Console().Cursor(),
      cursor_shown ? pc.Video().GetCursorShape() : kNoCursor, picture::CellHeightOf(pc.Video()));
}

bool PixelScreen::LookChanged(const platform::Pc& pc, const platform::ScreenBuffer& shown,
                              bool cursor_shown, std::uint64_t now_micros) const {
  return LookOf(pc, shown, cursor_shown, now_micros) != shown_look_;
}

std::uint64_t PixelScreen::NextLookChangeMicros(const platform::Pc& pc,
                                                const platform::ScreenBuffer& shown,
                                                bool cursor_shown, std::uint64_t now_micros) const {
  const platform::CursorShape shape =
      cursor_shown ? pc.Video().GetCursorShape() : platform::CursorShape{0x20, 0};
  return picture::NextLookChangeMicros(now_micros, shown,
                                       picture::ShownBlinkMode(blink_, pc.Video()), shape,
                                       picture::CellHeightOf(pc.Video()));
}

std::string PixelScreen::ToldSizes(TerminalSize size) const {
  std::string told;
  const auto add = [&told](const char* what, int width, int height) {
    if (width <= 0 || height <= 0) return;
    if (!told.empty()) told += ", ";
    told += std::string(what) + ' ' + std::to_string(width) + 'x' + std::to_string(height);
  };
  add("system", size.width_px, size.height_px);
  add("cell", reports_.cell_width_px, reports_.cell_height_px);
  add("text area", reports_.text_width_px, reports_.text_height_px);
  return told;
}

std::string PixelScreen::TooSmallNotice(TerminalSize size) const {
  const int rows_free = layout_.cell_height_px > 0 ? layout_.cell_height_px : 16;
  std::string notice = "\x1b[0m\x1b[2J\x1b[H\x1b[?25l";
  notice += "zarneview needs " + std::to_string(laid_width_) + "x" +
            std::to_string(laid_height_ + rows_free) + " pixels.\r\n";
  notice += "This terminal is " + std::to_string(size.columns * layout_.cell_width_px) + "x" +
            std::to_string(size.rows * layout_.cell_height_px) + ".\r\nEnlarge it to go on.";
  return notice;
}

}  // namespace terminal
