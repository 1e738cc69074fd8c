#include "hosts/terminal/terminal_host.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/screen_host.hpp"
#include "hosts/pixels/graphics_probe.hpp"
#include "hosts/pixels/sixel_encoder.hpp"
#include "hosts/terminal/colour_model.hpp"
#include "hosts/terminal/pixel_screen.hpp"
#include "hosts/terminal/real_host.hpp"
#include "hosts/terminal/session_probe_channel.hpp"
#include "hosts/terminal/terminal_session.hpp"
#include "hosts/terminal/terminfo_entry.hpp"
#include "platform/escaped_text.hpp"

namespace terminal {
namespace {

constexpr int kExitNoTerminal = 2;

std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

// The protocol to show the picture in: the one asked for, or under kAuto the one the
// terminal answered that it shows (kitty first: its colours are exact and its edits
// smaller; sixel where libsixel can be loaded); none for cells.
std::optional<pixels::Protocol> ChooseProtocol(DisplayMode mode,
                                               const pixels::GraphicsSupport& support) {
  switch (mode) {
    case DisplayMode::kCells:
      return std::nullopt;
    case DisplayMode::kSixel:
      return pixels::Protocol::kSixel;
    case DisplayMode::kKitty:
      return pixels::Protocol::kKitty;
    case DisplayMode::kAuto:
      break;
  }
  if (support.kitty) return pixels::Protocol::kKitty;
  if (support.sixel && pixels::SixelLoads()) return pixels::Protocol::kSixel;
  return std::nullopt;
}

struct ChosenDisplay {
  std::unique_ptr<PixelScreen> pixels;  // null for cells
  std::string early_input;              // keys typed while the terminal was asked
  std::string note;                     // why a picture display fell back to cells
};

// Asks the terminal what it shows (once, within the probe's time limit) and makes the
// picture display that the options and the answer choose. Under kAuto a picture that
// can't be shown (no font, no room at scale 1) falls back to cells; a display asked for
// by name fails with the reason, or shows the size notice until the terminal grows.
// Either falls back to cells, with a note, where the sizes in pixels the terminal tells
// can't be believed: a picture laid out by them would be nonsense.
ChosenDisplay ChooseDisplay(const Options& options, TerminalSession& session) {
  ChosenDisplay chosen;
  if (options.display == DisplayMode::kCells) return chosen;
  SessionProbeChannel channel(session);
  const pixels::GraphicsSupport support = pixels::ProbeGraphics(channel);
  chosen.early_input = support.other_input;
  const std::optional<pixels::Protocol> protocol = ChooseProtocol(options.display, support);
  if (!protocol) return chosen;
  const bool asked = options.display != DisplayMode::kAuto;
  std::optional<picture::VgaFont> font;
  try {
    font = picture::VgaFont::Load(options.picture.font_path);
  } catch (const picture::FontError&) {
    if (asked) throw;
    return chosen;
  }
  // The picture stands where the cells would (--align); the layout centres it where the
  // cell size is known. xterm, for one, answers neither CSI 16 t nor CSI 14 t by default
  // (its window operations are off): the size comes from the system's report alone.
  const pixels::Alignment alignment =
      options.align == Align::kCentre ? pixels::Alignment::kCentre : pixels::Alignment::kTopLeft;
  auto screen = std::make_unique<PixelScreen>(*protocol, support, std::move(*font),
                                              options.picture.blink, alignment);
  const TerminalSize size = session.Size();
  const bool fits = screen->Resize(size);
  if (screen->Layout().sizes_unusable) {
    chosen.note = "the terminal's sizes in pixels can't be used (" + screen->ToldSizes(size) +
                  "): its own characters showed the screen";
    return chosen;
  }
  if (!asked && !fits) return chosen;
  chosen.pixels = std::move(screen);
  return chosen;
}

// Blanks are erased in their colour only where the terminal's terminfo entry says that
// erasing fills with the background in force (bce); elsewhere (GNU screen, an unknown
// terminal) they would show in the terminal's own background, so they are written.
FrameWriter::Erasing ErasingOfTerminal() {
  const std::vector<std::string> directories = TerminfoDirectories(
      std::getenv("TERMINFO"), std::getenv("HOME"), std::getenv("TERMINFO_DIRS"));
  return HasBackgroundColourErase(Environment("TERM"), directories).value_or(false)
             ? FrameWriter::Erasing::kInBackground
             : FrameWriter::Erasing::kNone;
}

}  // namespace

int Run(const Options& options, const platform::ProgramFn& program) {
  const ColourMode mode =
      ResolveColourMode(options.colours, Environment("COLORTERM"), Environment("TERM"));
  const FrameWriter::Erasing erasing = ErasingOfTerminal();
  host_common::ScreenRunResult result;
  std::string note;  // on standard error once the terminal is given back
  const auto print_note = [&note] {
    if (!note.empty()) std::fprintf(stderr, "zarneview: %s\n", note.c_str());
  };
  try {
    TerminalSession session;
    ChosenDisplay display = ChooseDisplay(options, session);
    note = display.note;
    RealHost host(session, mode, std::move(display.pixels), display.early_input,
                  options.picture.blink, options.align, erasing);
    result = host_common::RunOnScreen(host, program, options.wait_for_key_at_end);
    session.Restore();
    if (host.TopRowCut()) {
      if (!note.empty()) note += "\nzarneview: ";
      note +=
          "the terminal had 24 rows: the screen's top row (the news line) was not shown; "
          "a terminal of 80x25 shows it all";
    }
  } catch (const std::exception& error) {
    print_note();
    // The session's end has given the terminal back.
    std::fprintf(stderr, "zarneview: %s\n", platform::EscapedText(error.what()).c_str());
    return kExitNoTerminal;
  }
  print_note();
  // The program's own message, on the restored terminal, where the user can read it.
  // Bounded as the rest of the way out, for a terminal that no longer reads.
  WriteWithin(STDOUT_FILENO, result.message, kLeaveBudgetMs);
  return result.exit_code;
}

}  // namespace terminal
