// The pen by pen ways of the frame writer: the changed cells grouped by the pen they are
// written with, each group's cells in row order under one colour change, the cursor moved
// or bridged from run to run; some colours' blanks erased in first. Several orders and
// groupings are written and the smallest kept.

#include <algorithm>
#include <utility>

#include "hosts/terminal/frame_bytes.hpp"
#include "hosts/terminal/frame_writer.hpp"

namespace terminal {
namespace {

using frame_bytes::AppendCsi;
using frame_bytes::CsiLength;
using frame_bytes::Glyphs;
using frame_bytes::kColumns;
using frame_bytes::kLongestBridge;

constexpr auto kCellCount = static_cast<std::size_t>(platform::kCells);

}  // namespace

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
    if (way.order != GroupOrder::kByPen || erasing_ == Erasing::kNone) continue;
    // Then the blanks' groups of this way erased first, colour by colour, each kept where
    // it makes the frame smaller, the colours whose erasing promises most first.
    const std::array<int, 16> gains = ErasingGains();
    std::array<std::uint8_t, 16> trials{};
    for (std::size_t colour = 0; colour < 16; ++colour) {
      trials[colour] = static_cast<std::uint8_t>(colour);
    }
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
    while (end < changed_count_ && changed_[end] == changed_[end - 1] + 1 &&
           group_of_[changed_[end]] == group && static_cast<int>(changed_[end]) / kColumns == y) {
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
        return (group_of_[j] & 15) == colour ||
               (next_[blank].flipped && ((group_of_[j] >> 4) & 15) == colour);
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
      if (erased[colour] && shared[colour] == with_glyphs)
        EraseBlanks(kPenGroups - 16 + colour, out);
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
  for (std::size_t group = kPenGroups - 16; group < kPenGroups; ++group) {
    groups[n++] = static_cast<std::uint16_t>(group);
  }
  for (std::size_t group = 0; group < kPenGroups - 16; ++group) {
    if (group_start_[group + 1] == group_start_[group])
      groups[n++] = static_cast<std::uint16_t>(group);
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
      const std::size_t cheapest = next_[i].glyph == ' ' ? 1 : glyph_bytes;
      bridge += still_to_write ? glyph_bytes - cheapest : glyph_bytes;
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

}  // namespace terminal
