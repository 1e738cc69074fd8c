#include "viewer/mask_dialog.hpp"

#include <cstdint>
#include <string_view>

#include "display/draw_image.hpp"
#include "display/images/images.hpp"
#include "platform/keyboard.hpp"
#include "viewer/scroller.hpp"

namespace viewer {
namespace {

constexpr std::uint16_t kGroupBoxCell = 1073;  // (34, 14)
constexpr std::uint16_t kMaskBarCell = 1922;   // (3, 25)

constexpr std::uint8_t kNoKey = 255;
constexpr std::uint8_t kSpace = 32;
constexpr std::uint8_t kEsc = 27;

// The mark is the box's "■"; its looks by the group's flag and the cursor.
constexpr std::string_view kMark = "\xFE";
constexpr std::string_view kListedColour = "\x1B[0;1m";   // bright white
constexpr std::string_view kCursorColour = "\x1B[0;36m";  // cyan: unlisted, cursor on it
constexpr std::string_view kSaveAfterMark = "\xFE\x1B[s";
// Back to the saved place right of the mark drawn last as the cursor, one column left
// onto it, and the mark again in dark grey.
constexpr std::string_view kRepaintLeftMark = "\x1B[u\x08\x1B[1;30m\xFE";

// The dialog's own state; nothing of it outlives one opening.
struct MaskDialog {
  std::uint8_t GroupCursor = 1;  // 1..10
  // 1 when the mark drawn last as the cursor belongs to a listed group.
  std::uint8_t MarkLit = 1;
};

int MarkColumn(std::uint8_t group) { return group <= 5 ? 46 : 57; }
int MarkRow(std::uint8_t group) { return 15 + (group - 1) % 5; }

std::uint8_t& Flag(ViewerState& state, std::uint8_t group) {
  return state.GroupMask[static_cast<std::size_t>(group - 1)];
}

void DrawCursorMark(platform::Pc& pc, ViewerState& state, MaskDialog& dialog) {
  if (dialog.MarkLit == 0) pc.Write(kRepaintLeftMark);
  pc.GotoXY(MarkColumn(dialog.GroupCursor), MarkRow(dialog.GroupCursor));
  if (Flag(state, dialog.GroupCursor) == 1) {
    pc.Write(kListedColour);
    dialog.MarkLit = 1;
  } else {
    pc.Write(kCursorColour);
    dialog.MarkLit = 0;
  }
  pc.Write(kSaveAfterMark);
}

// Ends with the cursor on group 1 and the saved position right of its mark.
void DrawAllMarks(platform::Pc& pc, ViewerState& state, MaskDialog& dialog) {
  for (std::uint8_t group = 10; group >= 1; --group) {
    dialog.GroupCursor = group;
    DrawCursorMark(pc, state, dialog);
  }
}

// `group` is the cursor's, so the saved position already lies right of its mark.
void ToggleGroup(platform::Pc& pc, ViewerState& state, MaskDialog& dialog, std::uint8_t group) {
  std::uint8_t& flag = Flag(state, group);
  if (flag == 1) {
    flag = 0;
    pc.Write(kCursorColour);
    dialog.MarkLit = 0;
  } else if (flag == 0) {
    flag = 1;
    pc.Write(kListedColour);
    dialog.MarkLit = 1;
  }
  pc.GotoXY(MarkColumn(group), MarkRow(group));
  pc.Write(kMark);
}

void DrawDialog(platform::Pc& pc) {
  display::DrawImage(pc, display::images::GroupBox(), kGroupBoxCell);
  pc.GotoXY(1, 25);
  pc.Write(std::string_view("   "));
  display::DrawImage(pc, display::images::MaskBar(), kMaskBarCell);
  // From (4, 25): one left, a move down that the bottom row ignores, a blank at (3, 25).
  pc.Write(std::string_view("\x1B[1D\x1B[1B "));
  // Red blocks where the logo has them, at the box's lower corners.
  pc.GotoXY(34, 20);
  pc.Write(std::string_view("\x1B[0;31m\xDB"));
  pc.GotoXY(66, 20);
  pc.Write(std::string_view("\x1B[0;31m\xDB"));
}

// The arrows' tests, made one after the other on the key; each that acts sets it to no key.
void MoveCursor(platform::Pc& pc, ViewerState& state, MaskDialog& dialog, std::uint8_t& key) {
  std::uint8_t& cursor = dialog.GroupCursor;
  if (key == platform::scan::kUp && cursor != 1 && cursor != 6) {
    --cursor;
    DrawCursorMark(pc, state, dialog);
    key = kNoKey;
  }
  if (key == platform::scan::kDown && cursor != 5 && cursor != 10) {
    ++cursor;
    DrawCursorMark(pc, state, dialog);
    key = kNoKey;
  }
  if (key == platform::scan::kLeft && cursor >= 6 && cursor <= 10) {
    cursor = static_cast<std::uint8_t>(cursor - 5);
    DrawCursorMark(pc, state, dialog);
    key = kNoKey;
  }
  if (key == platform::scan::kRight && cursor >= 1 && cursor <= 5) {
    cursor = static_cast<std::uint8_t>(cursor + 5);
    DrawCursorMark(pc, state, dialog);
    key = kNoKey;
  }
}

}  // namespace

void RunMaskDialog(platform::Pc& pc, ViewerState& state) {
  DrawDialog(pc);
  MaskDialog dialog;
  dialog.MarkLit = 1;
  DrawAllMarks(pc, state, dialog);
  pc.GotoXY(47, 15);
  dialog.MarkLit = Flag(state, 1) == 1 ? 1 : 0;
  dialog.GroupCursor = 1;

  // The last code read. A key that nothing acts on stays here until the next key is read,
  // so an extended key's scan code meets the later tests too: Alt+D's 32 is a Space.
  std::uint8_t key = kNoKey;
  for (;;) {
    if (pc.KeyPressed()) key = pc.ReadKey();
    if (key == 0) {
      key = pc.ReadKey();
      MoveCursor(pc, state, dialog, key);
    }
    if (key == kSpace) {
      ToggleGroup(pc, state, dialog, dialog.GroupCursor);
      key = kNoKey;
    }
    ScrollerStep(pc, state);
    if (key == kEsc) return;
  }
}

}  // namespace viewer
