#include "hosts/terminal/frame_writer.hpp"

#include <algorithm>
#include <string_view>

#include "hosts/terminal/colour_model.hpp"
#include "platform/cp437.hpp"

namespace terminal {
namespace {

constexpr int kColumns = platform::kColumns;
constexpr int kRows = platform::kRows;
constexpr auto kCellCount = static_cast<std::size_t>(platform::kCells);
constexpr std::uint8_t kFullBlock = 0xDB;
constexpr std::uint8_t kLowerHalf = 0xDC;
constexpr std::uint8_t kLeftHalf = 0xDD;
constexpr std::uint8_t kRightHalf = 0xDE;
constexpr std::uint8_t kUpperHalf = 0xDF;
// Cells this far apart on a row are joined by writing the cells between them again, when
// that is no longer than a cursor move.
constexpr int kLongestBridge = 8;
// A frame this large is framed as one synchronised update, so that terminals that know
// the mode show it at once; others ignore the mode.
constexpr std::size_t kSynchronisedBytes = 1024;
// The pens the search over a run's forms keeps at each cell, the cheapest.
constexpr std::size_t kSearchPens = 8;
// A frame whose rows change the pen fewer times than this is written only row by row: the
// pen by pen way could save a few colour changes at most.
constexpr std::size_t kGroupedPenChanges = 8;

// The UTF-8 form of each code page 437 byte, bytes 0 and 255 as a space.
struct GlyphTable {
  std::array<std::array<char, 4>, 256> bytes{};
  std::array<std::uint8_t, 256> length{};

  GlyphTable() {
    for (int i = 0; i < 256; ++i) {
      const auto byte = static_cast<std::uint8_t>(i);
      std::string utf8;
      platform::AppendUtf8(utf8, byte == 0 || byte == 0xFF ? U' ' : platform::Cp437ToUnicode(byte));
      length[byte] = static_cast<std::uint8_t>(utf8.size());
      for (std::size_t k = 0; k < utf8.size() && k < 4; ++k) bytes[byte][k] = utf8[k];
    }
  }
};

// Built before main: the writer looks glyphs up in its innermost loops.
const GlyphTable kGlyphTable;

const GlyphTable& Glyphs() { return kGlyphTable; }

bool IsBlank(std::uint8_t character) {
  return character == 0 || character == ' ' || character == 0xFF;
}

void AppendNumber(unsigned value, std::string& out) {
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) out.push_back(digits[--count]);
}

std::size_t NumberLength(unsigned value) { return value >= 100 ? 3 : value >= 10 ? 2 : 1; }

}  // namespace

FrameWriter::FrameWriter(ColourMode mode, picture::BlinkMode blink) : mode_(mode), blink_(blink) {}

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
    pending_[i] = !sent_valid_ || !(cell == sent_[i]);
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
      case ColourMode::k256: shown = Nearest256(rgb); break;
      case ColourMode::k16:
      case ColourMode::kAuto: shown = Nearest16(rgb); break;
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
    case kFullBlock: return Cell{' ', Blink::kAny, kAnyColour, foreground, true};
    case kUpperHalf: return Cell{kUpperHalf, Blink::kOff, foreground, background, false};
    case kLowerHalf: return Cell{kUpperHalf, Blink::kOff, background, foreground, true};
    case kLeftHalf: return Cell{kLeftHalf, Blink::kOff, foreground, background, false};
    case kRightHalf: return Cell{kLeftHalf, Blink::kOff, background, foreground, true};
    default: return Cell{character, Blink::kOff, foreground, background, false};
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
  if (Looks(cell, looks) == 2 && LookCost(looks[1], pen_) < LookCost(looks[0], pen_)) return looks[1];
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
    case ColourMode::k256: return 5 + NumberLength(colour);
    case ColourMode::k16:
    case ColourMode::kAuto: return background && colour >= 8 ? 3 : 2;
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
      AppendNumber(colour < 8 ? (background ? 40 : 30) + colour : (background ? 100 : 90) + colour - 8,
                   out);
      return;
  }
}

// The ways to reach a column on the cursor's row (its column -1 when unknown): a carriage
// return, with a forward move behind it; CHA; a forward or backward move from a known
// column. And the ways to reach a row, which keep the column: none, a carriage return and
// line feed (to column 0), CUD, CUU, VPA; or CUP for both at once.
enum class FrameWriter::Along : std::uint8_t { kNone, kReturn, kReturnForward, kAbsolute, kForward, kBack };
enum class FrameWriter::ToRow : std::uint8_t { kNone, kNextLine, kDown, kUp, kAbsolute, kPosition };

namespace {

// ESC [ n <final>; n is left out (`leave_out`) where it is the sequence's default of 1.
std::size_t CsiLength(unsigned n, bool leave_out) { return leave_out ? 3 : 3 + NumberLength(n); }

void AppendCsi(unsigned n, bool leave_out, char final_byte, std::string& out) {
  out += "\x1b[";
  if (!leave_out) AppendNumber(n, out);
  out.push_back(final_byte);
}

}  // namespace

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
    case ToRow::kNone: break;
    case ToRow::kNextLine: out += "\r\n"; from_x = 0; break;
    case ToRow::kDown:
      AppendCsi(static_cast<unsigned>(to_y - from_y), to_y - from_y == 1, 'B', out);  // CUD
      break;
    case ToRow::kUp:
      AppendCsi(static_cast<unsigned>(from_y - to_y), from_y - to_y == 1, 'A', out);  // CUU
      break;
    case ToRow::kAbsolute: AppendCsi(static_cast<unsigned>(to_y + 1), to_y == 0, 'd', out); break;  // VPA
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
    case Along::kNone: break;
    case Along::kReturn: out.push_back('\r'); break;
    case Along::kReturnForward:
      out.push_back('\r');
      AppendCsi(static_cast<unsigned>(to_x), to_x == 1, 'C', out);  // CUF
      break;
    case Along::kAbsolute: AppendCsi(static_cast<unsigned>(to_x + 1), to_x == 0, 'G', out); break;  // CHA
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

void FrameWriter::WriteByPensIfSmaller(const Place& start) {
  Place after_best = Saved();
  const auto try_way = [&](const PenWay& way, const Colours& erased) {
    Restore(start);
    by_pens_.clear();
    WriteByPens(way, erased, by_pens_);
    if (by_pens_.size() < by_rows_.size()) {
      by_rows_.swap(by_pens_);
      after_best = Saved();
      return by_rows_.size();
    }
    return by_pens_.size();
  };
  for (const PenWay& way : kPenWays) {
    std::size_t bytes = try_way(way, Colours{});
    if (way.order != GroupOrder::kByPen) continue;
    // Then the blanks' groups of this way erased first, colour by colour, each kept where
    // it makes the frame smaller, the colours whose erasing promises most first.
    const std::array<int, 16> gains = ErasingGains();
    std::array<std::uint8_t, 16> trials{};
    for (std::size_t colour = 0; colour < 16; ++colour) trials[colour] = static_cast<std::uint8_t>(colour);
    std::stable_sort(trials.begin(), trials.end(),
                     [&](std::uint8_t a, std::uint8_t b) { return gains[a] > gains[b]; });
    Colours erased{};
    for (const std::uint8_t colour : trials) {
      if (gains[colour] <= 0) break;
      erased[colour] = true;
      const std::size_t with = try_way(way, erased);
      if (with < bytes) {
        bytes = with;
      } else {
        erased[colour] = false;
      }
    }
  }
  Restore(after_best);
}

// What erasing each colour's blanks first may save, in bytes, roughly: a run of blanks no
// neighbour's pen takes on its way (its background differs) needs a move there and its
// cells written; one that a neighbour's pen takes costs the cells it has beyond a move
// past them. Against that, an erase and a move to it on each row.
std::array<int, 16> FrameWriter::ErasingGains() const {
  constexpr int kMove = 4;
  constexpr int kErase = 7;
  std::array<int, 16> gains{};
  std::array<int, 16> last_row{};
  last_row.fill(-1);
  for (std::size_t k = 0; k < changed_count_;) {
    const std::size_t i = changed_[k];
    const std::size_t group = group_of_[i];
    const int x = static_cast<int>(i) % kColumns;
    const int y = static_cast<int>(i) / kColumns;
    std::size_t end = k + 1;
    while (end < changed_count_ && changed_[end] == changed_[end - 1] + 1 && group_of_[changed_[end]] == group &&
           static_cast<int>(changed_[end]) / kColumns == y) {
      ++end;
    }
    if (group >= kPenGroups - 16) {
      const std::size_t colour = group - (kPenGroups - 16);
      // Whether the pen of the glyph in cell j takes the blank beside it, in cell `blank`:
      // as a space on its background, or as a full block in its foreground where the
      // machine holds a full block.
      const auto takes = [&](std::size_t j, std::size_t blank) {
        if (j >= kCellCount || !pending_[j] || static_cast<int>(j) / kColumns != y) return false;
        if (group_of_[j] >= kPenGroups - 16) return false;
        return (group_of_[j] & 15) == colour || (next_[blank].flipped && ((group_of_[j] >> 4) & 15) == colour);
      };
      const int cells = static_cast<int>(end - k);
      const std::size_t last = changed_[end - 1];
      const bool isolated = (x == 0 || !takes(i - 1, i)) && !takes(last + 1, last);
      gains[colour] += isolated ? cells + kMove : std::max(0, cells - kMove);
      if (last_row[colour] != y) gains[colour] -= kErase;
      last_row[colour] = y;
    }
    k = end;
  }
  return gains;
}

void FrameWriter::WriteByPens(const PenWay& way, const Colours& erased, std::string& out) {
  GroupByPen(way.blanks);
  std::array<std::uint16_t, kPenGroups> groups{};
  for (std::size_t g = 0; g < kPenGroups; ++g) groups[g] = static_cast<std::uint16_t>(g);
  if (way.order == GroupOrder::kBridgesFirst) OrderForBridges(erased, groups);
  for (std::size_t k = 0; k < changed_count_; ++k) done_[changed_[k]] = false;
  // The pen in force first, if a group has it; then the groups in order, which keeps the
  // foreground from one group to the next where it can.
  std::size_t first = kPenGroups;
  if (pen_.foreground != kUnknownColour && pen_.background != kUnknownColour &&
      pen_.blink != Blink::kUnknown) {
    first = PenGroup(Cell{'x', pen_.blink, pen_.foreground, pen_.background, false});
    WritePenGroup(first, out);
  }
  EraseFirst(erased, out);
  // After the erasing, the group with the background in force and the most cells.
  if (first == kPenGroups && pen_.background != kUnknownColour) {
    std::size_t most = 0;
    for (std::size_t group = ColourIndex(pen_.background); group < kPenGroups - 16; group += 16) {
      if (const std::size_t cells = group_start_[group + 1] - group_start_[group]; cells > most) {
        most = cells;
        first = group;
      }
    }
    if (first != kPenGroups) WritePenGroup(first, out);
  }
  for (const std::size_t group : groups) {
    if (group != first) WritePenGroup(group, out);
  }
}

// The colours no glyph has as its background first, then the others, so that glyphs on
// the colour erased last can follow without a colour change.
void FrameWriter::EraseFirst(const Colours& erased, std::string& out) {
  Colours shared{};
  for (std::size_t group = 0; group < kPenGroups - 16; ++group) {
    if (group_start_[group + 1] != group_start_[group]) shared[group & 15] = true;
  }
  for (const bool with_glyphs : {false, true}) {
    for (std::size_t colour = 0; colour < 16; ++colour) {
      if (erased[colour] && shared[colour] == with_glyphs) EraseBlanks(kPenGroups - 16 + colour, out);
    }
  }
}

// The group's blanks painted in its colour by erasing (ECH, which takes the background in
// force) rather than written, a span a row: from the group's first blank to its last, over
// the cells between that are still to be written (their own groups write them later) but
// never over a cell already written or unchanged.
void FrameWriter::EraseBlanks(std::size_t group, std::string& out) {
  for (std::size_t k = group_start_[group]; k < group_start_[group + 1]; ++k) {
    const std::size_t i = by_group_[k];
    if (done_[i]) continue;
    const int x = static_cast<int>(i) % kColumns;
    const int y = static_cast<int>(i) / kColumns;
    const std::size_t row = static_cast<std::size_t>(y * kColumns);
    const auto free = [&](int column) {
      const std::size_t j = row + static_cast<std::size_t>(column);
      return pending_[j] && !done_[j];
    };
    int end = x + 1;  // one past the span's last blank of the group
    for (int e = x + 1; e < kColumns && free(e); ++e) {
      if (group_of_[row + static_cast<std::size_t>(e)] == group) end = e + 1;
    }
    // The span may start further left, over cells still to be written, where the cursor
    // gets there for less: straight down from the span above, or at the row's start.
    int leftmost = x;
    while (leftmost > 0 && free(leftmost - 1)) --leftmost;
    const auto cost = [&](int from) {
      return MoveCost(from, y) + CsiLength(static_cast<unsigned>(end - from), end - from == 1);
    };
    int start = x;
    for (const int from : {cursor_x_, 0}) {
      if (from >= leftmost && from < x && cost(from) <= cost(start)) start = from;
    }
    MoveTo(start, y, out);
    SetPen(next_[i], out);
    AppendCsi(static_cast<unsigned>(end - start), end - start == 1, 'X', out);  // ECH
    for (int e = x; e < end; ++e) {
      const std::size_t j = row + static_cast<std::size_t>(e);
      if (group_of_[j] == group) done_[j] = true;
    }
  }
}

// A group written before the groups of the cells in its short gaps can bridge them with
// stand-ins instead of moving past them once they are done. Weighs, for each pair of
// groups, the bytes saved by one before the other, and orders the groups greedily: next
// the group that gains the most over the rest from going now.
void FrameWriter::OrderForBridges(const Colours& erased,
                                  std::array<std::uint16_t, kPenGroups>& groups) const {
  constexpr std::size_t kMost = 64;
  std::array<std::uint16_t, kPenGroups> compact{};
  std::array<std::uint16_t, kMost> used{};
  std::size_t used_count = 0;
  for (std::size_t group = 0; group < kPenGroups; ++group) {
    if (group_start_[group + 1] == group_start_[group] || group >= kPenGroups - 16) continue;
    if (used_count == kMost) return;
    compact[group] = static_cast<std::uint16_t>(used_count);
    used[used_count++] = static_cast<std::uint16_t>(group);
  }
  std::array<std::array<std::int32_t, kMost>, kMost> gain{};
  constexpr int kWorthBridging = 4;
  for (std::size_t k = 0; k < changed_count_; ++k) {
    const std::size_t i = changed_[k];
    const int x = static_cast<int>(i) % kColumns;
    if (group_of_[i] >= kPenGroups - 16) continue;  // the blanks' groups go last
    const std::size_t a = compact[group_of_[i]];
    std::array<bool, kMost> between{};
    for (int gap = 1; gap <= kWorthBridging && x + gap + 1 < kColumns; ++gap) {
      const std::size_t j = i + static_cast<std::size_t>(gap);
      if (!pending_[j]) break;
      if (group_of_[j] >= kPenGroups - 16 && erased[group_of_[j] - (kPenGroups - 16)]) break;
      // A blank of the group's background fits its pen, written or not.
      if (group_of_[j] < kPenGroups - 16 &&
          (next_[j].glyph != ' ' || next_[j].background != colours_[group_of_[i] & 15])) {
        between[compact[group_of_[j]]] = true;
      }
      if (group_of_[j + 1] != group_of_[i] || !pending_[j + 1]) continue;
      for (std::size_t b = 0; b < used_count; ++b) {
        if (between[b] && b != a) gain[a][b] += kWorthBridging + 1 - gap;
      }
      break;
    }
  }
  std::array<bool, kMost> placed{};
  for (std::size_t n = 0; n < used_count; ++n) {
    std::size_t best = kMost;
    std::int64_t best_score = 0;
    for (std::size_t g = 0; g < used_count; ++g) {
      if (placed[g]) continue;
      std::int64_t score = 0;
      for (std::size_t h = 0; h < used_count; ++h) {
        if (!placed[h]) score += gain[g][h] - gain[h][g];
      }
      // After a group of the same foreground the colour change sets the background alone.
      if (n > 0 && (used[g] >> 4) == (groups[n - 1] >> 4)) {
        score += static_cast<std::int64_t>(ColourLength(colours_[(used[g] >> 4) & 15], false));
      }
      if (best == kMost || score > best_score) {
        best = g;
        best_score = score;
      }
    }
    placed[best] = true;
    groups[n] = used[best];
  }
  // The blanks' groups last, as in the pen order, then the unused groups, which write nothing.
  std::size_t n = used_count;
  for (std::size_t group = kPenGroups - 16; group < kPenGroups; ++group) groups[n++] = static_cast<std::uint16_t>(group);
  for (std::size_t group = 0; group < kPenGroups - 16; ++group) {
    if (group_start_[group + 1] == group_start_[group]) groups[n++] = static_cast<std::uint16_t>(group);
  }
}

// Each changed cell gets the group of the form it is written in: a glyph its own colours; a
// half block the orientation whose pen more cells share; a blank (always a space), with
// kWithGlyphs, the group most cells share whose background is its colour, else (and always
// with kByBackground) a group of its own that sets only the background. Which of the two
// needs fewer moves depends on the picture: the frame is written both ways.
void FrameWriter::GroupByPen(BlankGroups blanks) {
  std::array<std::uint16_t, kPenGroups> counts{};
  std::array<Cell, 2> looks{};
  for (std::size_t pass = 0; pass < 2; ++pass) {
    for (std::size_t k = 0; k < changed_count_; ++k) {
      const std::size_t i = changed_[k];
      if (next_[i].glyph == ' ') continue;
      const int look_count = Looks(next_[i], looks);
      if ((look_count == 1) != (pass == 0)) continue;
      std::uint8_t chosen = 0;
      if (look_count == 2 && counts[PenGroup(looks[1])] > counts[PenGroup(looks[0])]) chosen = 1;
      look_of_[i] = chosen;
      group_of_[i] = static_cast<std::uint16_t>(PenGroup(looks[chosen]));
      ++counts[group_of_[i]];
    }
  }
  std::array<std::uint16_t, 16> blank_group{};
  std::array<bool, 16> blank_known{};
  for (std::size_t k = 0; k < changed_count_; ++k) {
    const std::size_t i = changed_[k];
    if (next_[i].glyph != ' ') continue;
    const std::size_t colour = ColourIndex(next_[i].background);
    if (!blank_known[colour]) {
      std::size_t best = kPenGroups - 16 + colour;
      std::uint16_t best_count = 0;
      for (std::size_t group = 0; group < kPenGroups - 16 && blanks == BlankGroups::kWithGlyphs;
           ++group) {
        if ((group & 15) == colour && counts[group] > best_count) {
          best = group;
          best_count = counts[group];
        }
      }
      blank_group[colour] = static_cast<std::uint16_t>(best);
      blank_known[colour] = true;
    }
    const std::uint16_t group = blank_group[colour];
    look_of_[i] = next_[i].flipped ? 1 : 0;  // the space form (a full block's second look)
    group_of_[i] = group;
    ++counts[group];
  }
  // The cells ordered by group, each group's in row order.
  group_start_[0] = 0;
  for (std::size_t group = 0; group < kPenGroups; ++group) {
    group_start_[group + 1] = static_cast<std::uint16_t>(group_start_[group] + counts[group]);
  }
  std::array<std::uint16_t, kPenGroups> filled{};
  for (std::size_t k = 0; k < changed_count_; ++k) {
    const std::size_t i = changed_[k];
    const std::size_t group = group_of_[i];
    by_group_[group_start_[group] + filled[group]++] = static_cast<std::uint16_t>(i);
  }
}

void FrameWriter::WritePenGroup(std::size_t group, std::string& out) {
  std::array<Cell, 2> looks{};
  bool pen_set = group >= kPenGroups - 16;  // a blank's group sets the background alone
  for (std::size_t k = group_start_[group]; k < group_start_[group + 1]; ++k) {
    const std::size_t i = by_group_[k];
    if (done_[i]) continue;
    const int x = static_cast<int>(i) % kColumns;
    const int y = static_cast<int>(i) / kColumns;
    const std::size_t row = static_cast<std::size_t>(y * kColumns);
    MoveOrBridgeTo(x, y, out);
    if (!pen_set) {
      // The group's whole pen at once, even where its first cell needs only a part of it.
      SetPen(Cell{'x', group >= 256 ? Blink::kOn : Blink::kOff, colours_[(group >> 4) & 15],
                  colours_[group & 15], false},
             out);
      pen_set = true;
    }
    Looks(next_[i], looks);
    Cell look = looks[look_of_[i]];
    const Cell fitting = ChooseLook(next_[i]);
    if (LookCost(fitting, pen_) == Glyphs().length[fitting.glyph]) look = fitting;
    SetPen(look, out);
    PutGlyph(look.glyph, out);
    done_[i] = true;
    // The changed cells that follow and fit the pen as well, of any group, go out with it.
    for (int next = x + 1; next < kColumns; ++next) {
      const std::size_t j = row + static_cast<std::size_t>(next);
      if (!pending_[j] || done_[j]) break;
      const Cell follow = ChooseLook(next_[j]);
      if (LookCost(follow, pen_) != Glyphs().length[follow.glyph]) break;
      PutGlyph(follow.glyph, out);
      done_[j] = true;
    }
  }
}

void FrameWriter::MoveOrBridgeTo(int x, int y, std::string& out) {
  // Land on one of the few cells before x by a move (none, if the cursor is there) and
  // write the rest of the way, where that is cheaper than a move to x itself: from x
  // leftwards, each cell between either fits the pen in its own look (its glyph) or is
  // still to be written by a later group (a stand-in space, one byte).
  const std::size_t row = static_cast<std::size_t>(y * kColumns);
  int best_x0 = x;
  std::size_t best = MoveCost(x, y);
  std::size_t bridge = 0;
  for (int x0 = x - 1; x0 >= std::max(0, x - kLongestBridge); --x0) {
    const std::size_t i = row + static_cast<std::size_t>(x0);
    const Cell look = ChooseLook(next_[i]);
    const std::size_t glyph_bytes = Glyphs().length[look.glyph];
    if (LookCost(look, pen_) == glyph_bytes) {
      // A cell still to be written costs here only what its look costs beyond the
      // cheapest (a full block's three bytes against a space's one).
      const bool still_to_write = pending_[i] && !done_[i];
      bridge += still_to_write ? glyph_bytes - (next_[i].glyph == ' ' ? 1 : glyph_bytes) : glyph_bytes;
    } else if (pending_[i] && !done_[i]) {
      bridge += 1;
    } else {
      break;
    }
    if (bridge > best) break;
    // On a tie the bridge: the cells it writes in their own look are done.
    if (const std::size_t total = MoveCost(x0, y) + bridge; total <= best) {
      best = total;
      best_x0 = x0;
    }
  }
  MoveTo(best_x0, y, out);
  for (int k = best_x0; k < x; ++k) {
    const std::size_t i = row + static_cast<std::size_t>(k);
    const Cell look = ChooseLook(next_[i]);
    if (LookCost(look, pen_) == Glyphs().length[look.glyph]) {
      PutGlyph(look.glyph, out);
      done_[i] = true;
    } else {
      PutGlyph(' ', out);  // a stand-in: the cell's own group writes it later in the frame
    }
  }
}

std::size_t FrameWriter::ColourIndex(std::uint32_t colour) const {
  for (std::size_t index = 0; index < colours_.size(); ++index) {
    if (colours_[index] == colour) return index;
  }
  return 0;
}

std::size_t FrameWriter::PenGroup(const Cell& look) const {
  if (look.foreground == kAnyColour) return kPenGroups - 16 + ColourIndex(look.background);
  return (look.blink == Blink::kOn ? 256 : 0) + 16 * ColourIndex(look.foreground) +
         ColourIndex(look.background);
}

void FrameWriter::PlaceCursor(const FrameSource& frame, std::string& out) {
  if (frame.cursor_visible) {
    MoveTo(frame.cursor.x - 1, frame.cursor.y - 1, out);
    if (cursor_shown_ != CursorShown::kShown) out += "\x1b[?25h";
    cursor_shown_ = CursorShown::kShown;
  } else if (cursor_shown_ != CursorShown::kHidden) {
    out += "\x1b[?25l";
    cursor_shown_ = CursorShown::kHidden;
  }
}

}  // namespace terminal
