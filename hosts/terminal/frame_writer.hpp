#pragma once
// The renderer: from the last frame sent to the terminal and the machine state now, the
// bytes of one write that bring the terminal's picture up to date. Only the cells that
// look different are sent, runs of one colour under one SGR, and an SGR only where the
// colour changes. A pure unit: it touches no terminal, so tests and benchmarks call it.
//
// Blink (attribute bit 7) is shown as real blink (SGR 5), as the VGA does at its default
// setting; the background then takes only the attribute's bits 4..6, as on the VGA. In
// the steady mode bit 7 is ignored; in the bright mode it selects the bright backgrounds
// 8-15, as art drawn for them (iCE colours) needs.
//
// The picture may stand anywhere in the terminal: its origin (SetOrigin) is the terminal
// column and row of its top left cell. A row of -1 puts the picture's top row above the
// terminal: that row is never written (nor the cursor shown on it), the others are.
//
// The picture is exact, the glyphs of the solid and half blocks not always: a full block
// may go out as a space in its colour, an upper half block as a lower one with the colours
// swapped (and the same for left and right), wherever that saves a colour change; a blank
// is never sent as a full block (fonts that leave a hair of gap around a full block would
// rule a field of spaces with lines). The machine's own glyph is kept when it costs no more.
//
// Blanks may be painted by erasing characters (ECH), which takes the background colour in
// force in terminals that erase in it (terminfo's bce), where that makes the frame
// smaller; the host says whether its terminal is one.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "hosts/terminal/terminal_host.hpp"
#include "picture/text_rasteriser.hpp"
#include "platform/console_driver.hpp"
#include "platform/screen_buffer.hpp"
#include "platform/vga.hpp"

namespace terminal {

// What one frame shows: the cells, the colours through the DAC, and the cursor.
struct FrameSource {
  std::span<const std::uint8_t, platform::kScreenBytes> screen;
  std::span<const std::uint8_t, platform::kDacBytes> dac;
  platform::CursorPosition cursor{};
  bool cursor_visible = false;
};

class FrameWriter {
 public:
  // kNone for a terminal that erases in its default colours, not the background in force.
  enum class Erasing : std::uint8_t { kInBackground, kNone };

  // `mode` is kTrueColour, k256 or k16 (kAuto draws as k16).
  explicit FrameWriter(ColourMode mode, picture::BlinkMode blink = picture::BlinkMode::kBlink,
                       Erasing erasing = Erasing::kInBackground);

  // What attribute bit 7 shows as from the next frame on (a piece may ask for bright
  // backgrounds); the cells it changes are sent again.
  void SetBlinkMode(picture::BlinkMode blink) { blink_ = blink; }

  // The terminal column and row (from 0; the row may be -1) of the picture's top left
  // cell; a new origin draws the whole picture again.
  void SetOrigin(int column, int row);

  // Appends to `out` what takes the terminal from the last frame written to `frame`;
  // appends nothing when the terminal already shows it.
  void Write(const FrameSource& frame, std::string& out);

  // The terminal's picture is unknown (the first frame, after a resize or a resume): the
  // next frame clears the terminal and draws every cell.
  void Invalidate();

 private:
  static constexpr std::uint32_t kAnyColour = 0xFFFFFFFF;      // the cell doesn't show it
  static constexpr std::uint32_t kUnknownColour = 0xFFFFFFFE;  // the terminal's pen unknown
  enum class Blink : std::uint8_t { kOff, kOn, kAny, kUnknown };

  // A cell as the terminal shows it: colours that can't be seen are kAnyColour, and the
  // block glyphs that show two colours are kept in one form, so that two cells that look
  // alike compare equal: a blank for one solid colour (a space or a full block), the upper
  // half block for two halves one above the other, the left half block for two side by
  // side.
  struct Cell {
    std::uint8_t glyph = ' ';
    Blink blink = Blink::kAny;
    std::uint32_t foreground = kAnyColour;
    std::uint32_t background = kAnyColour;
    bool flipped = false;  // the machine holds the other form (full block, lower or right half)
    friend bool operator==(const Cell& a, const Cell& b) {
      return a.glyph == b.glyph && a.blink == b.blink && a.foreground == b.foreground &&
             a.background == b.background;
    }
  };
  using Frame = std::array<Cell, platform::kCells>;

  struct Pen {
    std::uint32_t foreground = kUnknownColour;
    std::uint32_t background = kUnknownColour;
    Blink blink = Blink::kUnknown;
    friend bool operator==(const Pen&, const Pen&) = default;
  };
  // What the terminal's pen and cursor are known to be, kept to write a frame two ways.
  struct Place {
    Pen pen;
    int cursor_x = -1;
    int cursor_y = -1;
  };
  // The pens a frame is grouped by: blink, foreground and background as indexes of the
  // frame's 16 colours, then a background alone for the cells that show only it.
  static constexpr std::size_t kPenGroups = 2 * 16 * 16 + 16;

  void ResolvePalette(std::span<const std::uint8_t, platform::kDacBytes> dac);
  Cell ShownCell(std::uint8_t character, std::uint8_t attribute) const;
  Place Saved() const { return Place{pen_, cursor_x_, cursor_y_}; }
  void Restore(const Place& place);
  void WriteRow(int y, std::string& out);
  // Writes the cells from the cursor up to x on row y again, in place of a move there, when
  // they all fit the pen as it is and cost no more bytes than the move; returns whether.
  bool BridgeTo(int x, int y, std::string& out);
  // The pen by pen ways (frame_pen_ways.cpp): the frame's changed cells pen by pen, each
  // pen's cells in row order; the blanks, which fit any pen of their background, go with
  // the glyphs or in groups of their own. The groups go in pen order, or in an order that
  // lets them bridge the gaps between their runs with the cells of later groups.
  enum class BlankGroups : std::uint8_t { kWithGlyphs, kByBackground };
  enum class GroupOrder : std::uint8_t { kByPen, kBridgesFirst };
  struct PenWay {
    BlankGroups blanks;
    GroupOrder order;
  };
  static constexpr std::array<PenWay, 3> kPenWays = {{
      {BlankGroups::kWithGlyphs, GroupOrder::kByPen},
      {BlankGroups::kByBackground, GroupOrder::kByPen},
      {BlankGroups::kByBackground, GroupOrder::kBridgesFirst},
  }};
  using Colours = std::array<bool, 16>;
  // Writes the frame each pen by pen way, those in pen order also with some colours'
  // blanks erased first; the smallest write, if smaller than by_rows_, takes its place
  // (and the pen and cursor are left as it leaves them).
  void WriteByPensIfSmaller(const Place& start);
  // `erased`: the colours whose blanks' groups are erased in (ECH) before any glyph.
  void WriteByPens(const PenWay& way, const Colours& erased, std::string& out);
  void EraseFirst(const Colours& erased, std::string& out);
  void EraseBlanks(std::size_t group, std::string& out);
  // A rough guess of the bytes that erasing each colour's blanks first saves.
  std::array<int, 16> ErasingGains() const;
  void OrderForBridges(const Colours& erased, std::array<std::uint16_t, kPenGroups>& groups) const;
  void GroupByPen(BlankGroups blanks);
  void WritePenGroup(std::size_t group, std::string& out);
  // In the pen by pen way: the cursor to (x, y) by the cheapest of a move there and a move
  // to a cell a few before it followed by the cells between written again, as BridgeTo,
  // where those may also be cells still to be written by a later group: a space stands in
  // for each (one byte), written over when their group comes. Marks the cells written in
  // their own look as done.
  void MoveOrBridgeTo(int x, int y, std::string& out);
  std::size_t ColourIndex(std::uint32_t colour) const;
  std::size_t PenGroup(const Cell& look) const;
  // The forms a cell can be written in, the machine's own first: a block glyph with its
  // colours swapped shows the same picture. Returns how many.
  static int Looks(const Cell& cell, std::array<Cell, 2>& looks);
  static Pen PenAfter(Pen pen, const Cell& look);
  // The form of `cell` that costs the fewest bytes with the pen as it is; on a tie, the
  // machine's own glyph.
  Cell ChooseLook(const Cell& cell) const;
  // The forms of the cells x..end-1 of a row, written one after the other from the pen as
  // it is, that cost the fewest bytes in all (a search over the pens they leave).
  void ChooseLooks(std::size_t row, int x, int end);
  // The bytes of `look` written with `pen` in force: its SGR (if the pen doesn't fit it)
  // and its glyph.
  std::size_t LookCost(const Cell& look, const Pen& pen) const;
  std::size_t ColourLength(std::uint32_t colour, bool background) const;
  void SetPen(const Cell& look, std::string& out);
  void AppendColour(std::uint32_t colour, bool background, std::string& out) const;
  // Cursor moves: the cheapest sequence to (x, y) from where the cursor is known to be.
  enum class Along : std::uint8_t;
  enum class ToRow : std::uint8_t;
  struct Route {
    Along along;
    ToRow to_row;
    std::size_t bytes = 0;
  };
  static Route RouteAlongRow(int from_x, int x);
  Route RouteTo(int x, int y) const;
  // The cursor in the terminal's columns and rows (-1 unknown).
  Place TerminalCursor() const;
  std::size_t MoveCost(int x, int y) const;
  void MoveTo(int x, int y, std::string& out);
  void PutGlyph(std::uint8_t glyph, std::string& out);
  void PlaceCursor(const FrameSource& frame, std::string& out);
  // Whether row y (from 0) of the picture is on the terminal.
  bool RowShown(int y) const { return y + origin_y_ >= 0; }

  ColourMode mode_;
  picture::BlinkMode blink_ = picture::BlinkMode::kBlink;
  Erasing erasing_ = Erasing::kInBackground;
  int origin_x_ = 0;
  int origin_y_ = 0;
  std::array<std::uint32_t, 16> colours_{};  // attribute colour -> terminal colour
  Frame next_{};
  std::array<Cell, platform::kColumns> run_looks_{};
  Frame sent_{};
  bool sent_valid_ = false;
  std::string body_;
  std::string by_rows_;
  std::string by_pens_;

  // The pen by pen way: which cells to send and which are sent, each cell's pen group and
  // form, and the cells ordered by group.
  std::array<bool, platform::kCells> pending_{};
  std::array<std::uint16_t, platform::kCells> changed_{};  // the pending cells in row order
  std::size_t changed_count_ = 0;
  std::size_t pen_changes_ = 0;  // the SGRs written since the frame's start
  std::array<bool, platform::kCells> done_{};
  std::array<std::uint16_t, platform::kCells> group_of_{};
  std::array<std::uint8_t, platform::kCells> look_of_{};
  std::array<std::uint16_t, platform::kCells> by_group_{};
  std::array<std::uint16_t, kPenGroups + 1> group_start_{};

  // What the terminal's pen and cursor are known to be; x and y count from 0, and an
  // unknown place is -1 (after a write into the last column, where terminals differ).
  Pen pen_{};
  int cursor_x_ = -1;
  int cursor_y_ = -1;
  enum class CursorShown : std::uint8_t { kUnknown, kShown, kHidden };
  CursorShown cursor_shown_ = CursorShown::kUnknown;
};

}  // namespace terminal
