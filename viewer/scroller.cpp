#include "viewer/scroller.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace viewer {
namespace {

// A news byte that holds the text still for one step: the line grows by a space instead
// of moving.
constexpr std::uint8_t kPauseByte = 0xF7;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kLineFeed = 10;
// The step's wait, in keyboard polls; it ends early when a key is waiting.
constexpr int kStepPolls = 3500;
// The gap between the end of the text and its start again: enough to fill the line.
constexpr std::string_view kEndGap = "                                                       ";
static_assert(kEndGap.size() == 55);
constexpr std::string_view kNewsColour = "\x1B[0;36m";
constexpr std::string_view kRestorePosition = "\x1B[u";

// Takes one byte of the news text into the line.
void TakeByte(platform::ShortString<80>& line, std::uint8_t byte) {
  if (byte == kCarriageReturn || byte == kLineFeed) return;
  if (byte == kPauseByte) {
    line.Append(" ");
    return;
  }
  line.DropFirst();
  const char c = static_cast<char>(byte);
  line.Append(std::string_view(&c, 1));
}

void ShowLine(platform::Pc& pc, const platform::ShortString<80>& line) {
  std::string out(kNewsColour);
  out += line.View();
  pc.GotoXY(1, 1);
  pc.Write(out);
}

}  // namespace

void ScrollerStep(platform::Pc& pc, ViewerState& state) {
  platform::TextFile& news = state.ScrollerFile;
  if (news.Eoln()) {
    // A line end adds nothing to the line and costs no write and no wait.
    if (!news.Eof()) news.ReadLn();
  } else {
    TakeByte(state.ScrollerLine, news.ReadChar());
    ShowLine(pc, state.ScrollerLine);
    pc.PollKeyboard(kStepPolls);
  }
  if (news.Eof()) {
    state.ScrollerLine.Append(kEndGap);
    news.Reset();
  }
  // The caller's saved position (the mask dialog's cursor mark) is where the cursor stays.
  pc.Write(kRestorePosition);
}

}  // namespace viewer
