#include "hosts/terminal/frame_writer.hpp"

#include <algorithm>
#include <string_view>

#include "hosts/terminal/colour_model.hpp"
#include "hosts/terminal/frame_bytes.hpp"

namespace terminal {
namespace {

using frame_bytes::AppendCsi;
using frame_bytes::AppendNumber;
using frame_bytes::CsiLength;
using frame_bytes::Glyphs;
using frame_bytes::kColumns;
using frame_bytes::kLongestBridge;
using frame_bytes::NumberLength;

constexpr int kRows = platform::kRows;
constexpr auto kCellCount = static_cast<std::size_t>(platform::kCells);
constexpr std::uint8_t kFullBlock = 0xDB;
constexpr std::uint8_t kLowerHalf = 0xDC;
constexpr std::uint8_t kLeftHalf = 0xDD;
constexpr std::uint8_t kRightHalf = 0xDE;
constexpr std::uint8_t kUpperHalf = 0xDF;
// A frame this large is framed as one synchronised update, so that terminals that know
// the mode show it at once; others ignore the mode.
constexpr std::size_t kSynchronisedBytes = 1024;
// The pens the search over a run's forms keeps at each cell, the cheapest.
constexpr std::size_t kSearchPens = 8;
// A frame whose rows change the pen fewer times than this is written only row by row: the
// pen by pen way could save a few colour changes at most.
constexpr std::size_t kGroupedPenChanges = 8;

bool IsBlank(std::uint8_t character) {
  return character == 0 || character == ' ' || character == 0xFF;
}

}  // namespace

FrameWriter::FrameWriter(ColourMode mode, picture::BlinkMode blink, Erasing erasing)
    : mode_(mode), blink_(blink), erasing_(erasing) {}

void FrameWriter::SetOrigin(int column, int row) {
  if (column == origin_x_ && row == origin_y_) return;
  origin_x_ = column;
  origin_y_ = row;
  Invalidate();
}

void FrameWriter::Invalidate() {
  sent_valid_ = false;
  pen_ = Pen{};
  cursor_x_ = -1;
  cursor_y_ = -1;
  cursor_shown_ = CursorShown::kUnknown;
}

void FrameWriter::Write(const FrameSource& frame, std::string& out) {
  ResolvePalette(frame.dac);
  changed_count_ = 0;
  for (std::size_t i = 0; i < kCellCount; ++i) {
    const Cell cell = ShownCell(frame.screen[2 * i], frame.screen[2 * i + 1]);
    const bool shown = RowShown(static_cast<int>(i) / kColumns);
    pending_[i] = shown && (!sent_valid_ || !(cell == sent_[i]));
    if (pending_[i]) changed_[changed_count_++] = static_cast<std::uint16_t>(i);
    next_[i] = cell;
  }
  body_.clear();
  if (!sent_valid_) {
    // Default colours for the erase, so that the terminal outside the 80x25 picture keeps
    // the user's background.
    body_ += "\x1b[0m\x1b[2J";
    pen_.blink = Blink::kOff;
    cursor_x_ = -1;
    cursor_y_ = -1;
  }
  const Place start = Saved();
  by_rows_.clear();
  pen_changes_ = 0;
  for (int y = 0; y < kRows; ++y) WriteRow(y, by_rows_);
  if (pen_changes_ >= kGroupedPenChanges) WriteByPensIfSmaller(start);
  body_ += by_rows_;
  for (std::size_t k = 0; k < changed_count_; ++k) sent_[changed_[k]] = next_[changed_[k]];
  sent_valid_ = true;
  PlaceCursor(frame, body_);
  if (body_.size() >= kSynchronisedBytes) {
    out += "\x1b[?2026h";
    out += body_;
    out += "\x1b[?2026l";
  } else {
    out += body_;
  }
}

void FrameWriter::Restore(const Place& place) {
  pen_ = place.pen;
  cursor_x_ = place.cursor_x;
  cursor_y_ = place.cursor_y;
}

void FrameWriter::ResolvePalette(std::span<const std::uint8_t, platform::kDacBytes> dac) {
  for (int colour = 0; colour < 16; ++colour) {
    const std::size_t entry = 3 * std::size_t{platform::Vga::DacIndexOfColour(colour)};
    const Rgb rgb = DacToRgb(dac[entry], dac[entry + 1], dac[entry + 2]);
    std::uint32_t shown = 0;
    switch (mode_) {
      case ColourMode::kTrueColour:
        shown = (std::uint32_t{rgb.r} << 16) | (std::uint32_t{rgb.g} << 8) | rgb.b;
        break;
      case ColourMode::k256:
        shown = Nearest256(rgb);
        break;
      case ColourMode::k16:
      case ColourMode::kAuto:
        shown = Nearest16(rgb);
        break;
    }
    colours_[static_cast<std::size_t>(colour)] = shown;
  }
}

FrameWriter::Cell FrameWriter::ShownCell(std::uint8_t character, std::uint8_t attribute) const {
  const std::uint32_t foreground = colours_[attribute & 0x0F];
  // Bit 7 blinks (the background from bits 4-6), is ignored, or is the background's bright bit.
  const bool bit7 = (attribute & 0x80) != 0;
  const bool blink = bit7 && blink_ == picture::BlinkMode::kBlink;
  const std::uint32_t background =
      colours_[(attribute >> 4) & (blink_ == picture::BlinkMode::kBright ? 0x0F : 0x07)];
  // A blank, or a glyph in its own background colour, shows only the background; blinking
  // changes nothing there either. Blinking blocks keep their form: the blink is the
  // foreground's.
  if (IsBlank(character) || foreground == background) {
    return Cell{' ', Blink::kAny, kAnyColour, background, false};
  }
  if (blink) return Cell{character, Blink::kOn, foreground, background, false};
  switch (character) {
    case kFullBlock:
      return Cell{' ', Blink::kAny, kAnyColour, foreground, true};
    case kUpperHalf:
      return Cell{kUpperHalf, Blink::kOff, foreground, background, false};
    case kLowerHalf:
      return Cell{kUpperHalf, Blink::kOff, background, foreground, true};
    case kLeftHalf:
      return Cell{kLeftHalf, Blink::kOff, foreground, background, false};
    case kRightHalf:
      return Cell{kLeftHalf, Blink::kOff, background, foreground, true};
    default:
      return Cell{character, Blink::kOff, foreground, background, false};
  }
}

void FrameWriter::WriteRow(int y, std::string& out) {
  const std::size_t row = static_cast<std::size_t>(y * kColumns);
  const auto pending = [&](int x) { return pending_[row + static_cast<std::size_t>(x)]; };
  for (int x = 0; x < kColumns; ++x) {
    if (!pending(x)) continue;
    BridgeTo(x, y, out);
    MoveTo(x, y, out);
    int end = x + 1;
    while (end < kColumns && pending(end)) ++end;
    ChooseLooks(row, x, end);
    for (int k = x; k < end; ++k) {
      const Cell& look = run_looks_[static_cast<std::size_t>(k - x)];
      SetPen(look, out);
      PutGlyph(look.glyph, out);
    }
    x = end - 1;
  }
}

bool FrameWriter::BridgeTo(int x, int y, std::string& out) {
  if (cursor_y_ != y || cursor_x_ < 0 || cursor_x_ >= x || x - cursor_x_ > kLongestBridge) {
    return false;
  }
  const std::size_t row = static_cast<std::size_t>(y * kColumns);
  std::array<std::uint8_t, kLongestBridge> bridge{};
  std::size_t bridge_bytes = 0;
  for (int k = cursor_x_; k < x; ++k) {
    const Cell look = ChooseLook(next_[row + static_cast<std::size_t>(k)]);
    const std::size_t glyph_bytes = Glyphs().length[look.glyph];
    if (LookCost(look, pen_) != glyph_bytes) return false;
    bridge[static_cast<std::size_t>(k - cursor_x_)] = look.glyph;
    bridge_bytes += glyph_bytes;
  }
  const auto gap = static_cast<unsigned>(x - cursor_x_);
  if (bridge_bytes > MoveCost(x, y)) return false;
  for (unsigned k = 0; k < gap; ++k) PutGlyph(bridge[k], out);
  return true;
}

void FrameWriter::ChooseLooks(std::size_t row, int x, int end) {
  struct Choice {
    Pen pen;
    std::size_t cost = 0;
    std::uint8_t parent = 0;
    std::uint8_t look = 0;
  };
  std::array<std::array<Choice, kSearchPens>, kColumns + 1> steps{};
  std::array<std::size_t, kColumns + 1> counts{};
  steps[0][0] = Choice{pen_, 0, 0, 0};
  counts[0] = 1;
  const auto count = static_cast<std::size_t>(end - x);
  for (std::size_t i = 0; i < count; ++i) {
    std::array<Cell, 2> looks{};
    const int look_count = Looks(next_[row + static_cast<std::size_t>(x) + i], looks);
    auto& into = steps[i + 1];
    std::size_t& into_count = counts[i + 1];
    for (std::size_t from = 0; from < counts[i]; ++from) {
      const Choice& before = steps[i][from];
      for (int l = 0; l < look_count; ++l) {
        const Cell& look = looks[static_cast<std::size_t>(l)];
        const Choice choice{PenAfter(before.pen, look), before.cost + LookCost(look, before.pen),
                            static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(l)};
        std::size_t slot = into_count;
        for (std::size_t k = 0; k < into_count; ++k) {
          if (into[k].pen == choice.pen) slot = k;
        }
        if (slot == into_count && into_count == kSearchPens) {
          slot = 0;  // full: the dearest pen gives way, if dearer
          for (std::size_t k = 1; k < into_count; ++k) {
            if (into[k].cost > into[slot].cost) slot = k;
          }
        } else if (slot == into_count) {
          into[into_count++] = choice;
          continue;
        }
        if (choice.cost < into[slot].cost) into[slot] = choice;
      }
    }
  }
  std::size_t best = 0;
  for (std::size_t k = 1; k < counts[count]; ++k) {
    if (steps[count][k].cost < steps[count][best].cost) best = k;
  }
  for (std::size_t i = count; i > 0; --i) {
    const Choice& choice = steps[i][best];
    std::array<Cell, 2> looks{};
    Looks(next_[row + static_cast<std::size_t>(x) + i - 1], looks);
    run_looks_[i - 1] = looks[choice.look];
    best = choice.parent;
  }
}

int FrameWriter::Looks(const Cell& cell, std::array<Cell, 2>& looks) {
  looks[0] = cell;
  // A blank goes out as a full block only where the machine holds one: fonts that leave a
  // hair of gap around a full block would rule a field of spaces with lines.
  if (cell.glyph == ' ') {
    if (!cell.flipped) return 1;
    looks[1] = Cell{kFullBlock, Blink::kOff, cell.background, kAnyColour, false};
  } else if ((cell.glyph == kUpperHalf || cell.glyph == kLeftHalf) && cell.blink != Blink::kOn) {
    looks[1] = Cell{cell.glyph == kUpperHalf ? kLowerHalf : kRightHalf, cell.blink, cell.background,
                    cell.foreground, false};
  } else {
    return 1;
  }
  if (cell.flipped) std::swap(looks[0], looks[1]);
  return 2;
}

FrameWriter::Pen FrameWriter::PenAfter(Pen pen, const Cell& look) {
  if (look.foreground != kAnyColour) pen.foreground = look.foreground;
  if (look.background != kAnyColour) pen.background = look.background;
  if (look.blink != Blink::kAny) pen.blink = look.blink;
  return pen;
}

FrameWriter::Cell FrameWriter::ChooseLook(const Cell& cell) const {
  std::array<Cell, 2> looks{};
  if (Looks(cell, looks) == 2 && LookCost(looks[1], pen_) < LookCost(looks[0], pen_))
    return looks[1];
  return looks[0];
}

std::size_t FrameWriter::LookCost(const Cell& look, const Pen& pen) const {
  std::size_t length = 0;
  std::size_t parameters = 0;
  if (look.blink != Blink::kAny && look.blink != pen.blink) {
    length += look.blink == Blink::kOn ? 1 : 2;
    ++parameters;
  }
  if (look.foreground != kAnyColour && look.foreground != pen.foreground) {
    length += ColourLength(look.foreground, false);
    ++parameters;
  }
  if (look.background != kAnyColour && look.background != pen.background) {
    length += ColourLength(look.background, true);
    ++parameters;
  }
  const std::size_t sgr = parameters == 0 ? 0 : length + parameters - 1 + 3;  // ';', CSI, 'm'
  return sgr + Glyphs().length[look.glyph];
}

std::size_t FrameWriter::ColourLength(std::uint32_t colour, bool background) const {
  switch (mode_) {
    case ColourMode::kTrueColour:
      return 5 + 2 + NumberLength((colour >> 16) & 0xFF) + NumberLength((colour >> 8) & 0xFF) +
             NumberLength(colour & 0xFF);
    case ColourMode::k256:
      return 5 + NumberLength(colour);
    case ColourMode::k16:
    case ColourMode::kAuto:
      return background && colour >= 8 ? 3 : 2;
  }
  return 0;
}

void FrameWriter::SetPen(const Cell& look, std::string& out) {
  if (LookCost(look, pen_) == Glyphs().length[look.glyph]) return;  // the pen fits
  ++pen_changes_;
  out += "\x1b[";
  bool first = true;
  const auto separate = [&] {
    if (!first) out.push_back(';');
    first = false;
  };
  if (look.blink != Blink::kAny && look.blink != pen_.blink) {
    separate();
    out += look.blink == Blink::kOn ? "5" : "25";
    pen_.blink = look.blink;
  }
  if (look.foreground != kAnyColour && look.foreground != pen_.foreground) {
    separate();
    AppendColour(look.foreground, false, out);
    pen_.foreground = look.foreground;
  }
  if (look.background != kAnyColour && look.background != pen_.background) {
    separate();
    AppendColour(look.background, true, out);
    pen_.background = look.background;
  }
  out.push_back('m');
}

void FrameWriter::AppendColour(std::uint32_t colour, bool background, std::string& out) const {
  switch (mode_) {
    case ColourMode::kTrueColour:
      out += background ? "48;2;" : "38;2;";
      AppendNumber((colour >> 16) & 0xFF, out);
      out.push_back(';');
      AppendNumber((colour >> 8) & 0xFF, out);
      out.push_back(';');
      AppendNumber(colour & 0xFF, out);
      return;
    case ColourMode::k256:
      out += background ? "48;5;" : "38;5;";
      AppendNumber(colour, out);
      return;
    case ColourMode::k16:
    case ColourMode::kAuto:
      AppendNumber(
          colour < 8 ? (background ? 40 : 30) + colour : (background ? 100 : 90) + colour - 8, out);
      return;
  }
}

// The ways to reach a column on the cursor's row (its column -1 when unknown): a carriage
// return, with a forward move behind it; CHA; a forward or backward move from a known
// column. And the ways to reach a row, which keep the column: none, a carriage return and
// line feed (to column 0), CUD, CUU, VPA; or CUP for both at once.
enum class FrameWriter::Along : std::uint8_t {
  kNone,
  kReturn,
  kReturnForward,
  kAbsolute,
  kForward,
  kBack
};
enum class FrameWriter::ToRow : std::uint8_t { kNone, kNextLine, kDown, kUp, kAbsolute, kPosition };

FrameWriter::Route FrameWriter::RouteAlongRow(int from_x, int x) {
  Route best{Along::kAbsolute, ToRow::kNone, CsiLength(static_cast<unsigned>(x + 1), x == 0)};
  const auto consider = [&](Along way, std::size_t bytes) {
    if (bytes < best.bytes) best = Route{way, ToRow::kNone, bytes};
  };
  if (from_x == x) consider(Along::kNone, 0);
  if (x == 0) consider(Along::kReturn, 1);
  if (x > 0) consider(Along::kReturnForward, 1 + CsiLength(static_cast<unsigned>(x), x == 1));
  if (from_x >= 0 && x > from_x) {
    consider(Along::kForward, CsiLength(static_cast<unsigned>(x - from_x), x - from_x == 1));
  }
  if (from_x >= 0 && x < from_x) {
    consider(Along::kBack, CsiLength(static_cast<unsigned>(from_x - x), from_x - x == 1));
  }
  return best;
}

// The cheapest way from the cursor to (x, y): CUP, or a way along the row, or a way to the
// row (a line feed behind a carriage return, CUD, CUU or VPA, which keep the column) and
// then along it. The moves count in the terminal's columns and rows: the picture's origin
// is added first, since a carriage return goes to the terminal's first column.
FrameWriter::Route FrameWriter::RouteTo(int x, int y) const {
  const Place from = TerminalCursor();
  x += origin_x_;
  y += origin_y_;
  if (from.cursor_x == x && from.cursor_y == y) return Route{Along::kNone, ToRow::kNone, 0};
  Route best{Along::kNone, ToRow::kPosition,
             3 + NumberLength(static_cast<unsigned>(y + 1)) +
                 (x > 0 ? 1 + NumberLength(static_cast<unsigned>(x + 1)) : 0)};
  if (from.cursor_y < 0) return best;
  const auto consider = [&](Route route) {
    if (route.bytes < best.bytes) best = route;
  };
  if (from.cursor_y == y) {
    consider(RouteAlongRow(from.cursor_x, x));
    return best;
  }
  const auto with_row = [&](ToRow to_row, std::size_t bytes, int from_x) {
    Route route = RouteAlongRow(from_x, x);
    route.to_row = to_row;
    route.bytes += bytes;
    consider(route);
  };
  if (y == from.cursor_y + 1) with_row(ToRow::kNextLine, 2, 0);
  const int rows = y > from.cursor_y ? y - from.cursor_y : from.cursor_y - y;
  with_row(y > from.cursor_y ? ToRow::kDown : ToRow::kUp,
           CsiLength(static_cast<unsigned>(rows), rows == 1), from.cursor_x);
  with_row(ToRow::kAbsolute, CsiLength(static_cast<unsigned>(y + 1), y == 0), from.cursor_x);
  return best;
}

FrameWriter::Place FrameWriter::TerminalCursor() const {
  Place place;
  place.cursor_x = cursor_x_ < 0 ? -1 : cursor_x_ + origin_x_;
  place.cursor_y = cursor_y_ < 0 ? -1 : cursor_y_ + origin_y_;
  return place;
}

std::size_t FrameWriter::MoveCost(int x, int y) const { return RouteTo(x, y).bytes; }

void FrameWriter::MoveTo(int x, int y, std::string& out) {
  const Route route = RouteTo(x, y);
  // In the terminal's columns and rows.
  const Place from = TerminalCursor();
  int from_x = from.cursor_x;
  const int from_y = from.cursor_y;
  const int to_x = x + origin_x_;
  const int to_y = y + origin_y_;
  switch (route.to_row) {
    case ToRow::kNone:
      break;
    case ToRow::kNextLine:
      out += "\r\n";
      from_x = 0;
      break;
    case ToRow::kDown:
      AppendCsi(static_cast<unsigned>(to_y - from_y), to_y - from_y == 1, 'B', out);  // CUD
      break;
    case ToRow::kUp:
      AppendCsi(static_cast<unsigned>(from_y - to_y), from_y - to_y == 1, 'A', out);  // CUU
      break;
    case ToRow::kAbsolute:
      AppendCsi(static_cast<unsigned>(to_y + 1), to_y == 0, 'd', out);
      break;  // VPA
    case ToRow::kPosition:
      out += "\x1b[";
      AppendNumber(static_cast<unsigned>(to_y + 1), out);
      if (to_x > 0) {
        out.push_back(';');
        AppendNumber(static_cast<unsigned>(to_x + 1), out);
      }
      out.push_back('H');  // CUP
      break;
  }
  switch (route.along) {
    case Along::kNone:
      break;
    case Along::kReturn:
      out.push_back('\r');
      break;
    case Along::kReturnForward:
      out.push_back('\r');
      AppendCsi(static_cast<unsigned>(to_x), to_x == 1, 'C', out);  // CUF
      break;
    case Along::kAbsolute:
      AppendCsi(static_cast<unsigned>(to_x + 1), to_x == 0, 'G', out);
      break;  // CHA
    case Along::kForward:
      AppendCsi(static_cast<unsigned>(to_x - from_x), to_x - from_x == 1, 'C', out);  // CUF
      break;
    case Along::kBack:
      AppendCsi(static_cast<unsigned>(from_x - to_x), from_x - to_x == 1, 'D', out);  // CUB
      break;
  }
  cursor_x_ = x;
  cursor_y_ = y;
}

void FrameWriter::PutGlyph(std::uint8_t glyph, std::string& out) {
  out.append(Glyphs().bytes[glyph].data(), Glyphs().length[glyph]);
  // After the last column the cursor stays in its row, but where depends on the terminal's
  // width and its pending wrap; a carriage return still finds the row's start.
  cursor_x_ = cursor_x_ + 1 >= kColumns ? -1 : cursor_x_ + 1;
}

void FrameWriter::PlaceCursor(const FrameSource& frame, std::string& out) {
  if (frame.cursor_visible && RowShown(frame.cursor.y - 1)) {
    MoveTo(frame.cursor.x - 1, frame.cursor.y - 1, out);
    if (cursor_shown_ != CursorShown::kShown) out += "\x1b[?25h";
    cursor_shown_ = CursorShown::kShown;
  } else if (cursor_shown_ != CursorShown::kHidden) {
    out += "\x1b[?25l";
    cursor_shown_ = CursorShown::kHidden;
  }
}

}  // namespace terminal
