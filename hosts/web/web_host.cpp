#include "hosts/web/web_host.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "hosts/headless/scripted_host.hpp"
#include "hosts/web/page_bridge.hpp"
#include "picture/text_look.hpp"

namespace web {
namespace {

// A program that only polls the keyboard (drawing a file without delays) still gives the
// page back to the browser once a frame, so that the canvas shows and keys come in.
constexpr std::uint64_t kYieldMicros = 1'000'000 / 60;

constexpr int kExitBadInput = 2;

bool KeyboardEmpty(const platform::Keyboard& keyboard) {
  return !keyboard.HasKey() && !keyboard.BreakPending();
}

}  // namespace

WebHost::WebHost(const picture::VgaFont& font, picture::BlinkChoice blink,
                 std::vector<headless::ScriptToken> script)
    : font_(font), blink_(blink), script_(std::move(script)) {}

bool WebHost::Draw(const platform::Pc& pc, std::uint64_t now_micros) {
  const picture::FrameLook look = LookOf(pc, now_micros);
  picture::DrawFrame(ShownCells(), pc.Video(), font_, picture::ShownBlinkMode(blink_, pc.Video()),
                     look, image_);
  Show();
  shown_look_ = look;
  return true;
}

void WebHost::TakeInput(std::uint64_t now_micros, host_common::KeyQueue& keys) {
  KeyAction action;
  while (PageKeys::Inbox().Take(action)) {
    if (action.kind == KeyAction::Kind::kKey) keys.Push(action.key);
    if (action.kind == KeyAction::Kind::kBreak) keys.NoteBreak();
    if (action.kind == KeyAction::Kind::kLookBack) TakeLookBackKey(action.look_back);
  }
  // A script's token is taken only at a poll of the keyboard (which always looks for input
  // once before it ends), never while the program writes.
  if (polled_) TakeScriptToken(now_micros, keys);
  polled_ = false;
}

void WebHost::WaitForInput(std::uint64_t now_micros, std::uint64_t wake_micros) {
  polled_ = true;
  if (ScriptLeft()) wake_micros = std::min(wake_micros, std::max(now_micros, NextTokenDueMicros()));
  if (wake_micros <= now_micros) {
    // Only a look: the browser gets the page once a frame.
    if (now_micros - last_yield_micros_ < kYieldMicros) return;
    WaitForPageInput(0);
  } else if (wake_micros == platform::kForever) {
    WaitForPageInput(-1);
  } else {
    // Whole milliseconds, rounded up, so that the wait never ends early.
    WaitForPageInput(static_cast<double>((wake_micros - now_micros + 999) / 1000));
  }
  last_yield_micros_ = NowMicros();
}

bool WebHost::LookChanged(std::uint64_t now_micros) const {
  return Machine() != nullptr && LookOf(*Machine(), now_micros) != shown_look_;
}

std::uint64_t WebHost::NextLookChangeMicros(std::uint64_t now_micros) const {
  const platform::Pc* pc = Machine();
  if (pc == nullptr) return platform::kForever;
  const platform::CursorShape shape =
      CursorShown() ? pc->Video().GetCursorShape() : platform::CursorShape{0x20, 0};
  return picture::NextLookChangeMicros(now_micros, ShownCells(),
                                       picture::ShownBlinkMode(blink_, pc->Video()), shape,
                                       picture::CellHeightOf(pc->Video()));
}

picture::FrameLook WebHost::LookOf(const platform::Pc& pc, std::uint64_t now_micros) const {
  // The cursor shows only on the live screen (a start line with bit 5 set shows none).
  const platform::CursorShape shape =
      CursorShown() ? pc.Video().GetCursorShape() : platform::CursorShape{0x20, 0};
  return picture::LookAt(now_micros, ShownCells(), picture::ShownBlinkMode(blink_, pc.Video()),
                         pc.Console().Cursor(), shape, picture::CellHeightOf(pc.Video()));
}

std::uint64_t WebHost::NextTokenDueMicros() const {
  const headless::ScriptToken& token = script_[next_token_];
  const std::uint64_t gap =
      token.kind == headless::TokenKind::kEnd ? 0 : headless::kTypingGapMicros;
  return last_token_micros_ + gap + token.extra_wait_ms * 1000;
}

// As the headless host types: one token at a poll of an empty keyboard, once it is due.
void WebHost::TakeScriptToken(std::uint64_t now_micros, host_common::KeyQueue& keys) {
  const platform::Pc* pc = Machine();
  if (pc == nullptr || !ScriptLeft() || keys.Waiting() > 0 || !KeyboardEmpty(pc->Keys()) ||
      NextTokenDueMicros() > now_micros) {
    return;
  }
  const headless::ScriptToken token = script_[next_token_++];
  last_token_micros_ = now_micros;
  switch (token.kind) {
    case headless::TokenKind::kKey:
      keys.Push(token.key);
      break;
    case headless::TokenKind::kCtrlBreak:
      keys.NoteBreak();
      break;
    case headless::TokenKind::kSnap:
      Snap(*pc);
      break;
    case headless::TokenKind::kEnd:
      break;
    case headless::TokenKind::kLookBack:
      TakeLookBackKey(token.look_back);
      break;
  }
  if (!ScriptLeft()) PostScriptEnd();
}

// The picture --png writes for a snap (blinking characters in their shown phase, no
// cursor), on the canvas for the watcher; then the live picture again.
void WebHost::Snap(const platform::Pc& pc) {
  picture::RasterOptions options;
  options.blink = picture::ShownBlinkMode(blink_, pc.Video());
  options.blink_visible = true;
  picture::RasteriseScreen(ShownCells(), pc.Video(), font_, options, image_);
  Show();
  PostSnap();
  Redraw();
}

// A scrolling news line changes one row of cells: only its pixels go to the canvas.
void WebHost::Show() {
  const auto row_bytes = static_cast<std::size_t>(image_.width) * 3;
  const auto same_row = [&](int y) {
    const auto at = static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * row_bytes);
    return std::equal(image_.pixels.begin() + at,
                      image_.pixels.begin() + at + static_cast<std::ptrdiff_t>(row_bytes),
                      shown_.pixels.begin() + at);
  };
  int first = 0;
  int end = image_.height;
  if (shown_.pixels.size() == image_.pixels.size()) {
    while (first < end && same_row(first)) ++first;
    while (end > first && same_row(end - 1)) --end;
  }
  if (first < end) ShowPicture(image_, first, end);
  shown_.width = image_.width;
  shown_.height = image_.height;
  shown_.pixels = image_.pixels;
}

host_common::ScreenRunResult Run(const Options& options, const platform::ProgramFn& program) {
  host_common::ScreenRunResult result;
  headless::ParsedScript script = headless::ParseKeyScript(options.key_script);
  if (!script.error.empty()) {
    result.exit_code = kExitBadInput;
    result.message = "zarneview: " + script.error + "\n";
    return result;
  }
  std::optional<picture::VgaFont> font;
  try {
    font = picture::VgaFont::Load(options.font_path);
  } catch (const picture::FontError& error) {
    result.exit_code = kExitBadInput;
    result.message = std::string("zarneview: ") + error.what() + "\n";
    return result;
  }
  PageKeys::Inbox().Clear();
  WebHost host(*font, options.blink, std::move(script.tokens));
  return host_common::RunOnScreen(host, program, options.wait_for_key_at_end);
}

}  // namespace web
