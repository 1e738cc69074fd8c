#include "viewer/browser.hpp"

#include <string>
#include <string_view>

#include "display/draw_image.hpp"
#include "viewer/file_display.hpp"
#include "viewer/file_list.hpp"
#include "viewer/info_panel.hpp"
#include "viewer/mask_dialog.hpp"
#include "viewer/scroller.hpp"

namespace viewer {
namespace {

// Code page 437 bytes of the bar's pieces.
constexpr std::string_view kBarLine = "\xC4";     // ─
constexpr std::string_view kUpperLeft = "\xDA";   // ┌
constexpr std::string_view kUpperRight = "\xBF";  // ┐
constexpr std::string_view kLowerLeft = "\xC0";   // └
constexpr std::string_view kLowerRight = "\xD9";  // ┘

constexpr std::string_view kListColour = "\x1B[0;35m";
constexpr std::string_view kHighlightColour = "\x1B[1;35m";
constexpr std::string_view kBarColour = "\x1B[1;34m";

constexpr std::uint8_t kNoKey = 254;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kEsc = 27;
constexpr std::uint32_t kBarStepMs = 40;

constexpr int kFirstRow = 6;  // screen row of window entry 1
constexpr int kLeftMark = 3;  // the bar's end marks
constexpr int kRightMark = 16;
constexpr int kNameColumn = 4;

int ScreenRow(std::int32_t line) { return static_cast<int>(line) + kFirstRow - 1; }

const FileKeyString& CurrentEntry(const ViewerState& state) {
  return state.ListWindow[static_cast<std::size_t>(state.CurrentLine - 1)];
}

void WriteAt(platform::Pc& pc, int x, int y, std::string_view text) {
  pc.GotoXY(x, y);
  pc.Write(text);
}

void WriteColoured(platform::Pc& pc, int x, int y, std::string_view colour, std::string_view text) {
  std::string out(colour);
  out += text;
  WriteAt(pc, x, y, out);
}

void DrawHighlight(platform::Pc& pc, const ViewerState& state) {
  const int row = ScreenRow(state.CurrentLine);
  WriteColoured(pc, kLeftMark, row, kBarColour, kBarLine);
  WriteAt(pc, kRightMark, row, kBarLine);
  WriteColoured(pc, kNameColumn, row, kHighlightColour, CurrentEntry(state));
}

void DrawBrowserScreen(platform::Pc& pc, ViewerState& state) {
  display::DrawLogoBackground(pc);
  display::DrawListFrame(pc);
  display::DrawInfoPanel(pc);
  LookupInfo(pc, state);
  ShowSpeed(pc, state);
  state.Palette.RestorePalette(pc);
  if (state.ListWindow[0].empty()) {
    WriteAt(pc, 4, 9, "\x1B[0;1;31mNo Files");
    WriteAt(pc, 4, 10, "Specified\x1B[0m");
  }
  DrawListWindow(pc, state);
  DrawHighlight(pc, state);
}

bool CanGoDown(const ViewerState& state) { return state.CurrentIndex < state.FileCount - 1; }

void ChangeSpeed(platform::Pc& pc, ViewerState& state) {
  if (state.DisplaySpeed > kSpeedSlow) {
    --state.DisplaySpeed;
  } else {
    state.DisplaySpeed = kSpeedFast;
  }
  ShowSpeed(pc, state);
}

enum class LoopEnd : std::uint8_t { kMaskDialog, kShowFile, kQuit };

// The acts of an extended key's scan code; true when the browser is to leave.
bool ActOnExtendedKey(platform::Pc& pc, ViewerState& state, std::uint8_t scan_code) {
  switch (scan_code) {
    case platform::scan::kDown:
      if (CanGoDown(state)) {
        if (state.CurrentLine < kWindowEntries) {
          StepDown(pc, state);
        } else {
          ScrollDown(pc, state);
        }
      }
      return false;
    case platform::scan::kUp:
      if (state.CurrentIndex > 1) {
        if (state.CurrentLine > 1) {
          StepUp(pc, state);
        } else {
          ScrollUp(pc, state);
        }
      }
      return false;
    case platform::scan::kF1:
      ChangeSpeed(pc, state);
      return false;
    case platform::scan::kF2:
      RunMaskDialog(pc, state);
      return true;
    default:
      return false;
  }
}

// Passes of the key loop until Enter, Esc or the end of the mask dialog. `LastKey` keeps
// the first code of the last key read; the scan code of an extended key counts only in
// its own pass.
LoopEnd RunKeyLoop(platform::Pc& pc, ViewerState& state) {
  std::uint8_t last_key = kNoKey;
  for (;;) {
    if (pc.KeyPressed()) {
      last_key = pc.ReadKey();
      if (last_key == 0 && ActOnExtendedKey(pc, state, pc.ReadKey())) {
        return LoopEnd::kMaskDialog;
      }
    }
    ScrollerStep(pc, state);
    if (last_key == kEsc) return LoopEnd::kQuit;
    if (last_key == kEnter) return LoopEnd::kShowFile;
  }
}

}  // namespace

void DrawListWindow(platform::Pc& pc, const ViewerState& state) {
  for (std::int32_t line = 1; line <= kWindowEntries; ++line) {
    WriteColoured(pc, kNameColumn, ScreenRow(line), kListColour,
                  state.ListWindow[static_cast<std::size_t>(line - 1)]);
  }
}

void ShowSpeed(platform::Pc& pc, const ViewerState& state) {
  std::string_view word;
  switch (state.DisplaySpeed) {
    case kSpeedFast:
      word = " \x1B[0;31mFAST ";
      break;
    case kSpeedMedium:
      word = "\x1B[0;31mMED\x1B[1mi\x1B[0;31mUM";
      break;
    case kSpeedSlow:
      word = " \x1B[0;31mSLOW ";
      break;
    default:
      return;
  }
  WriteAt(pc, 8, 25, word);
}

void StepDown(platform::Pc& pc, ViewerState& state) {
  const int row = ScreenRow(state.CurrentLine);
  WriteColoured(pc, kNameColumn, row, kListColour, CurrentEntry(state));
  WriteColoured(pc, kRightMark, row, kBarColour, kUpperRight);
  WriteAt(pc, kLeftMark, row, kUpperLeft);
  pc.Delay(kBarStepMs);
  pc.Write(std::string_view("\x08 "));
  WriteAt(pc, kRightMark, row, " ");
  ++state.CurrentLine;
  ++state.CurrentIndex;
  WriteAt(pc, kLeftMark, row + 1, kLowerLeft);
  WriteAt(pc, kRightMark, row + 1, kLowerRight);
  pc.Delay(kBarStepMs);
  DrawHighlight(pc, state);
  LookupInfo(pc, state);
}

void StepUp(platform::Pc& pc, ViewerState& state) {
  const int row = ScreenRow(state.CurrentLine);
  WriteColoured(pc, kNameColumn, row, kListColour, CurrentEntry(state));
  WriteColoured(pc, kRightMark, row, kBarColour, kLowerRight);
  WriteAt(pc, kLeftMark, row, kLowerLeft);
  pc.Delay(kBarStepMs);
  pc.Write(std::string_view("\x08 "));
  WriteAt(pc, kRightMark, row, " ");
  --state.CurrentLine;
  --state.CurrentIndex;
  WriteColoured(pc, kLeftMark, row - 1, "\x1B[34m", kUpperLeft);
  WriteAt(pc, kRightMark, row - 1, kUpperRight);
  pc.Delay(kBarStepMs);
  WriteAt(pc, kLeftMark, row - 1, kBarLine);
  WriteAt(pc, kRightMark, row - 1, kBarLine);
  pc.Delay(kBarStepMs);
  WriteColoured(pc, kNameColumn, row - 1, kHighlightColour, CurrentEntry(state));
  LookupInfo(pc, state);
}

void ScrollDown(platform::Pc& pc, ViewerState& state) {
  ++state.CurrentIndex;
  LoadWindow(state, state.CurrentIndex - kWindowEntries);
  DrawListWindow(pc, state);
  WriteColoured(pc, kNameColumn, ScreenRow(kWindowEntries), kHighlightColour,
                state.ListWindow[kWindowEntries - 1]);
  LookupInfo(pc, state);
}

void ScrollUp(platform::Pc& pc, ViewerState& state) {
  WriteColoured(pc, kLeftMark, kFirstRow, kBarColour, kBarLine);
  WriteAt(pc, kRightMark, kFirstRow, kBarLine);
  --state.CurrentIndex;
  LoadWindow(state, state.CurrentIndex - 1);
  DrawListWindow(pc, state);
  WriteColoured(pc, kNameColumn, kFirstRow, kHighlightColour, state.ListWindow[0]);
  WriteColoured(pc, kLeftMark, kFirstRow, kBarColour, kBarLine);
  WriteAt(pc, kRightMark, kFirstRow, kBarLine);
  LookupInfo(pc, state);
}

void Browse(platform::Pc& pc, ViewerState& state) {
  for (;;) {
    DrawBrowserScreen(pc, state);
    switch (RunKeyLoop(pc, state)) {
      case LoopEnd::kMaskDialog:
        return;
      case LoopEnd::kQuit:
        state.QuitFlag = 1;
        return;
      case LoopEnd::kShowFile:
        ShowArtFile(pc, state, CurrentEntry(state));
        break;  // the whole screen again, with the window and highlight as they were
    }
  }
}

}  // namespace viewer
