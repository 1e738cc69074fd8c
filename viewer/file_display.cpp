#include "viewer/file_display.hpp"

#include <algorithm>
#include <array>

#include "platform/text_file.hpp"

namespace viewer {
namespace {

constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kSpace = 32;
constexpr std::uint8_t kEndOfText = 26;

constexpr std::string_view kPromptFirst =
    "\x1B[0;1;34m[\x1B[36mP\x1B[34m] - Pause   [\x1B[0;36mS\x1B[1mPAC\x1B[0;36mE\x1B[1;34m] "
    "[\x1B[0;36mE\x1B[1mS\x1B[0;36mC\x1B[1;34m] [\x1B[0;36mE\x1B[1mNTE\x1B[s";
constexpr std::string_view kPromptSecond = "\x1B[u\x1B[0;36mR\x1B[1;34m] - Abort\x1B[0m";

bool EndsDisplay(std::uint8_t key) { return key == kEnter || key == kEsc || key == kSpace; }

// A key check between lines: true when the display is to be aborted. "P" pauses until a
// Space is read; every other key is dropped.
bool CheckKeys(platform::Pc& pc) {
  if (!pc.KeyPressed()) return false;
  const std::uint8_t key = pc.ReadKey();
  if (EndsDisplay(key)) return true;
  if (key == 'P' || key == 'p') {
    while (pc.ReadKey() != kSpace) {
    }
  }
  return false;
}

using LinePiece = std::array<std::uint8_t, 4096>;

// One line: characters read and sent until the end-of-line test holds; the first one is
// read in any case, so a line may start with the CR (and LF) that ended the last one, and
// a 26 that is the file's very first byte goes out. Each character was a write of its own;
// here the line's bytes go out gathered into writes, which draws alike because the driver
// keeps its state from one write to the next, with one exception: DOS's output ends a
// write at its first 26. The bytes after the first come from the file's buffer in runs,
// which stop in front of the line end as the end-of-line test does, so a 26 can only be
// the first byte: where it is, it goes out in a write of its own (which shows nothing) and
// the rest of the line follows as the other lines do, in writes of up to 4096 bytes. A
// line that runs on past a piece (a file without line ends can be any size) gets a key
// check after each piece, so that it can be paused and aborted in bounded time like a
// file of short lines; the bytes sent are the same. Returns true when the display was
// aborted there.
bool SendLine(platform::Pc& pc, platform::TextFile& file, LinePiece& pending) {
  std::size_t count = 0;
  const auto flush = [&] {
    if (count == 0) return;  // an empty write would tell the host of a cleared screen
    pc.Write(std::span<const std::uint8_t>(pending.data(), count));
    count = 0;
  };
  try {
    pending[count++] = file.ReadChar();
    if (pending[0] == kEndOfText) flush();
    for (;;) {
      const std::span<const std::uint8_t> run = file.ReadRun(pending.size() - count);
      std::copy(run.begin(), run.end(), pending.begin() + static_cast<std::ptrdiff_t>(count));
      count += run.size();
      if (count < pending.size()) {
        if (run.empty()) break;  // in front of the line end
        continue;                // the run ended with the file's buffer
      }
      flush();
      if (file.Eoln()) break;
      if (CheckKeys(pc)) return true;
    }
  } catch (...) {
    flush();  // what was read before a failure still reaches the screen
    throw;
  }
  flush();
  return false;
}

void ShowEndPrompt(platform::Pc& pc) {
  pc.GotoXY(19, 25);
  pc.Write(kPromptFirst);
  pc.Write(kPromptSecond);
  while (!EndsDisplay(pc.ReadKey())) {
  }
}

}  // namespace

std::string FileNameOfKey(std::string_view key) {
  const std::size_t dot = key.find('.');
  std::string_view base = key.substr(0, dot);
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  std::string name(base);
  if (dot != std::string_view::npos) name += key.substr(dot);
  return name;
}

std::uint32_t LinePauseMs(std::uint8_t display_speed) {
  switch (display_speed) {
    case kSpeedSlow:
      return 55;
    case kSpeedMedium:
      return 20;
    default:
      return 0;
  }
}

void ShowArtFile(platform::Pc& pc, const ViewerState& state, std::string_view key) {
  key = key.substr(0, FileKeyString::kCapacity);
  if (key.empty()) return;
  pc.ClrScr();
  platform::TextFile view_file;
  view_file.Assign(pc.Dos(), FileNameOfKey(key));
  view_file.Reset();
  LinePiece pending;  // filled before it is read; one for all lines, not one per line
  do {
    if (CheckKeys(pc) || SendLine(pc, view_file, pending)) {
      view_file.Close();
      return;
    }
    if (const std::uint32_t pause_ms = LinePauseMs(state.DisplaySpeed); pause_ms > 0) {
      pc.Delay(pause_ms);
    }
  } while (!view_file.Eof());
  ShowEndPrompt(pc);
  view_file.Close();
  pc.Write(std::string_view("\x1B[0m"));
}

}  // namespace viewer
