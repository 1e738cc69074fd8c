#include "viewer/file_display.hpp"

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

// The bytes of a line sent between two key checks, at most.
constexpr std::size_t kPieceBytes = 4096;

// One line: characters read and sent until the end-of-line test holds; the first one is
// read in any case, so a line may start with the CR (and LF) that ended the last one, and
// a 26 that is the file's very first byte goes out. Each character was a write of its own;
// here the line's bytes go out gathered into writes, straight from the file's buffer,
// which draws alike because the driver keeps its state from one write to the next, with
// one exception: DOS's output ends a write at its first 26. The bytes after the first come
// from the file's buffer in runs, which stop in front of the line end as the end-of-line
// test does, so a 26 can only be the first byte: where it is, it goes out in a write of its
// own (which shows nothing) and the rest of the line follows as the other lines do. A line
// that runs on past a piece of kPieceBytes (a file without line ends can be any size) gets
// a key check after each piece, so that it can be paused and aborted in bounded time like
// a file of short lines; the bytes sent are the same. Returns true when the display was
// aborted there.
bool SendLine(platform::Pc& pc, platform::TextFile& file) {
  std::size_t in_piece = 0;
  const auto send = [&](std::span<const std::uint8_t> run) {
    if (run.empty()) return;  // an empty write would tell the host of a cleared screen
    pc.Write(run);
    in_piece += run.size();
  };
  std::span<const std::uint8_t> run = file.ReadCharAndRun(kPieceBytes);
  if (run.front() == kEndOfText) {
    pc.Write(run.first(1));
    run = run.subspan(1);
  }
  send(run);
  // A line mostly ends in the buffer that holds its start, where the end test is a look
  // at the next byte.
  while (!file.Eoln()) {
    if (in_piece == kPieceBytes) {
      if (CheckKeys(pc)) return true;
      in_piece = 0;
    }
    run = file.ReadRun(kPieceBytes - in_piece);
    if (run.empty()) break;  // in front of the line end (which Eoln saw)
    send(run);
  }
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
  do {
    if (CheckKeys(pc) || SendLine(pc, view_file)) {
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
