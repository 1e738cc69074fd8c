// The terminal host: the key decoder, the colour model, the frame writer (checked by
// playing its output into a small strict terminal model), the end message, and the whole
// host in tmux.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "display/draw_image.hpp"
#include "hosts/terminal/colour_model.hpp"
#include "hosts/terminal/frame_writer.hpp"
#include "hosts/terminal/key_decoder.hpp"
#include "hosts/common/output_tail.hpp"
#include "platform/cp437.hpp"
#include "platform/pc.hpp"
#include "tests/hosts/test_terminal.hpp"

namespace terminal {
namespace {

using platform::BiosKey;
using platform::ExtendedKey;
using platform::OrdinaryKey;
using host_common::OutputTail;

// ---------------------------------------------------------------- key decoder

KeyEvent Key(BiosKey key) { return KeyEvent{KeyEvent::Kind::kKey, key}; }
const KeyEvent kBreak{KeyEvent::Kind::kBreak, {}};
const KeyEvent kSuspend{KeyEvent::Kind::kSuspend, {}};

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Feeds the reads at the given times, then lets every timeout run out.
std::vector<KeyEvent> Decode(const std::vector<std::pair<std::uint64_t, std::string>>& reads) {
  KeyDecoder decoder;
  std::vector<KeyEvent> events;
  std::uint64_t last = 0;
  for (const auto& [at, bytes] : reads) {
    decoder.Feed(Bytes(bytes), at, events);
    last = at;
  }
  decoder.Expire(last + KeyDecoder::kEscTimeoutMicros, events);
  return events;
}

std::string Describe(const std::vector<KeyEvent>& events) {
  std::string text;
  for (const KeyEvent& e : events) {
    if (e.kind == KeyEvent::Kind::kBreak) {
      text += "break ";
    } else if (e.kind == KeyEvent::Kind::kSuspend) {
      text += "suspend ";
    } else {
      text += std::to_string(e.key.code) + "," + std::to_string(e.key.scan) + " ";
    }
  }
  return text;
}

struct KeyCase {
  const char* name;
  std::string input;
  std::vector<KeyEvent> keys;
};

const std::vector<KeyCase>& KeyCases() {
  using platform::scan::kDown, platform::scan::kUp, platform::scan::kLeft,
      platform::scan::kRight, platform::scan::kF1, platform::scan::kF2;
  static const std::vector<KeyCase> cases{
      {"CSI arrows (xterm, tmux, rxvt, Linux)", "\x1b[A\x1b[B\x1b[D\x1b[C",
       {Key(ExtendedKey(kUp)), Key(ExtendedKey(kDown)), Key(ExtendedKey(kLeft)),
        Key(ExtendedKey(kRight))}},
      {"SS3 arrows (application cursor mode)", "\x1bOA\x1bOB\x1bOD\x1bOC",
       {Key(ExtendedKey(kUp)), Key(ExtendedKey(kDown)), Key(ExtendedKey(kLeft)),
        Key(ExtendedKey(kRight))}},
      {"arrows with a modifier", "\x1b[1;5A\x1b[1;2B", {Key(ExtendedKey(kUp)), Key(ExtendedKey(kDown))}},
      {"F1 F2 as SS3 (xterm, tmux, screen)", "\x1bOP\x1bOQ", {Key(ExtendedKey(kF1)), Key(ExtendedKey(kF2))}},
      {"F1 F2 as CSI (rxvt, VT220)", "\x1b[11~\x1b[12~", {Key(ExtendedKey(kF1)), Key(ExtendedKey(kF2))}},
      {"F1 F2 as CSI with a modifier", "\x1b[1;2P\x1b[12;5~", {Key(ExtendedKey(kF1)), Key(ExtendedKey(kF2))}},
      {"F1 F2 of the Linux console", "\x1b[[A\x1b[[B", {Key(ExtendedKey(kF1)), Key(ExtendedKey(kF2))}},
      {"Enter Space Tab", "\r \t", {Key(OrdinaryKey(13)), Key(OrdinaryKey(32)), Key(OrdinaryKey(9))}},
      {"keypad Enter in application mode", "\x1bOM", {Key(OrdinaryKey(13))}},
      {"Backspace as DEL and as BS", "\x7f\x08", {Key(OrdinaryKey(8)), Key(OrdinaryKey(8))}},
      {"lone Esc by timeout", "\x1b", {Key(OrdinaryKey(27))}},
      {"Esc twice", "\x1b\x1b", {Key(OrdinaryKey(27)), Key(OrdinaryKey(27))}},
      {"Alt with a letter, either case", "\x1b" "d\x1b" "D\x1bq\x1bz",
       {Key(ExtendedKey(32)), Key(ExtendedKey(32)), Key(ExtendedKey(16)), Key(ExtendedKey(44))}},
      {"Alt+O is told from SS3 by timeout", "\x1bO", {Key(ExtendedKey(24))}},
      {"printable ASCII", "aZ9~", {Key(OrdinaryKey('a')), Key(OrdinaryKey('Z')), Key(OrdinaryKey('9')),
                                   Key(OrdinaryKey('~'))}},
      {"UTF-8 to code page 437 (xterm's Alt+D is a-umlaut)", "\xc3\xa9\xc3\xa4\xc3\x84\xe2\x96\x91",
       {Key(OrdinaryKey(130)), Key(OrdinaryKey(132)), Key(OrdinaryKey(142)), Key(OrdinaryKey(0xB0))}},
      {"characters without a code page 437 form, or a control picture, dropped",
       "\xe2\x82\xac\xe2\x98\xba\xf0\x9f\x98\x80x", {Key(OrdinaryKey('x'))}},
      {"broken UTF-8 dropped", "\xa9\xc3x\xff", {Key(OrdinaryKey('x'))}},
      {"Ctrl-C is Ctrl-Break, Ctrl-Z suspends", "\x03\x1a", {kBreak, kSuspend}},
      {"Ctrl-C breaks into a sequence", "\x1b[1\x03", {kBreak}},
      {"unknown sequences dropped whole", "\x1b[3~\x1b[15~\x1bOS\x1b[[C\x1b[Z\x1b[a" "x",
       {Key(OrdinaryKey('x'))}},
      {"terminal replies and mouse reports dropped", "\x1b[?1;2c\x1b[<0;10;5M\x1b[24;80R" "x",
       {Key(OrdinaryKey('x'))}},
      {"Alt with a digit or a non-ASCII character dropped", "\x1b" "1\x1b\xc3\xa9x", {Key(OrdinaryKey('x'))}},
      {"an overlong sequence dropped to its end",
       "\x1b[" + std::string(100, '1') + "A" + "x", {Key(OrdinaryKey('x'))}},
      {"an Esc breaks an unfinished sequence off", "\x1b[1\x1b[B", {Key(ExtendedKey(kDown))}},
      {"Ctrl-Space is no key", std::string(1, '\0') + "x", {Key(OrdinaryKey('x'))}},
  };
  return cases;
}

TEST(KeyDecoder, DecodesEachSequenceInOneRead) {
  for (const KeyCase& c : KeyCases()) {
    EXPECT_EQ(Describe(Decode({{0, c.input}})), Describe(c.keys)) << c.name;
  }
}

TEST(KeyDecoder, DecodesEachSequenceSplitAcrossReads) {
  for (const KeyCase& c : KeyCases()) {
    // Every split in two, and every byte a read of its own, all within the timeout.
    for (std::size_t cut = 1; cut < c.input.size(); ++cut) {
      EXPECT_EQ(Describe(Decode({{0, c.input.substr(0, cut)}, {1000, c.input.substr(cut)}})),
                Describe(c.keys))
          << c.name << ", cut at " << cut;
    }
    std::vector<std::pair<std::uint64_t, std::string>> bytes;
    for (std::size_t i = 0; i < c.input.size(); ++i) bytes.push_back({i * 100, c.input.substr(i, 1)});
    EXPECT_EQ(Describe(Decode(bytes)), Describe(c.keys)) << c.name << ", byte by byte";
  }
}

TEST(KeyDecoder, EscFollowedLateIsTheEscKey) {
  // The rest arrives after the timeout: Esc, then '[' and 'A' as typed characters.
  EXPECT_EQ(Describe(Decode({{0, "\x1b"}, {KeyDecoder::kEscTimeoutMicros + 5000, "[A"}})),
            Describe({Key(OrdinaryKey(27)), Key(OrdinaryKey('[')), Key(OrdinaryKey('A'))}));
  // An unfinished sequence that stalls is dropped, and what follows counts on its own.
  EXPECT_EQ(Describe(Decode({{0, "\x1b[1"}, {KeyDecoder::kEscTimeoutMicros + 1, "x"}})),
            Describe({Key(OrdinaryKey('x'))}));
}

TEST(KeyDecoder, EscWaitsForItsTimeoutExactly) {
  KeyDecoder decoder;
  std::vector<KeyEvent> events;
  EXPECT_FALSE(decoder.Deadline());
  decoder.Feed(Bytes("\x1b"), 1'000'000, events);
  ASSERT_TRUE(decoder.Deadline());
  EXPECT_EQ(*decoder.Deadline(), 1'000'000 + KeyDecoder::kEscTimeoutMicros);
  decoder.Expire(1'000'000 + KeyDecoder::kEscTimeoutMicros - 1, events);
  EXPECT_TRUE(events.empty());
  decoder.Expire(1'000'000 + KeyDecoder::kEscTimeoutMicros, events);
  EXPECT_EQ(Describe(events), Describe({Key(OrdinaryKey(27))}));
  EXPECT_FALSE(decoder.Deadline());
}

// ---------------------------------------------------------------- colour model

TEST(ColourModel, ScalesDacComponents) {
  EXPECT_EQ(DacToRgb(0, 21, 42), (Rgb{0, 85, 170}));
  EXPECT_EQ(DacToRgb(63, 63, 63), (Rgb{255, 255, 255}));
  EXPECT_EQ(DacToRgb(0xFF, 0x40, 1), (Rgb{255, 0, 4}));  // the DAC keeps 6 bits
}

TEST(ColourModel, NearestColours) {
  struct Case {
    Rgb colour;
    int nearest256;
    int nearest16;
  };
  const Case cases[] = {
      {{0, 0, 0}, 16, 0},          {{255, 255, 255}, 231, 15},  {{170, 0, 0}, 124, 1},
      {{0, 0, 170}, 19, 4},        {{170, 85, 0}, 130, 3},      {{85, 85, 85}, 240, 8},
      {{255, 255, 85}, 227, 11},   {{128, 128, 128}, 244, 7},   {{4, 4, 4}, 16, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Nearest256(c.colour), c.nearest256) << int{c.colour.r} << "," << int{c.colour.g};
    EXPECT_EQ(Nearest16(c.colour), c.nearest16) << int{c.colour.r} << "," << int{c.colour.g};
  }
}

TEST(ColourModel, StandardPaletteInSixteenColoursIsTheAnsiSet) {
  // BIOS colour order through the DAC to ANSI order: 1 blue is ANSI 4, 4 red is ANSI 1,
  // 6 brown is ANSI 3, 14 yellow is ANSI 11.
  const int ansi_of_bios[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  const platform::DacTable& dac = platform::StandardPalette();
  for (int colour = 0; colour < 16; ++colour) {
    const std::size_t entry = 3 * std::size_t{platform::Vga::DacIndexOfColour(colour)};
    EXPECT_EQ(Nearest16(DacToRgb(dac[entry], dac[entry + 1], dac[entry + 2])), ansi_of_bios[colour])
        << "colour " << colour;
  }
}

TEST(ColourModel, ChoosesTheModeFromTheEnvironment) {
  struct Case {
    ColourMode requested;
    const char* colorterm;
    const char* term;
    ColourMode mode;
  };
  const Case cases[] = {
      {ColourMode::kAuto, "truecolor", "xterm", ColourMode::kTrueColour},
      {ColourMode::kAuto, "24bit", "screen", ColourMode::kTrueColour},
      {ColourMode::kAuto, "", "xterm-256color", ColourMode::k256},
      {ColourMode::kAuto, "yes", "tmux-256color", ColourMode::k256},
      {ColourMode::kAuto, "", "linux", ColourMode::k16},
      {ColourMode::kAuto, "", "", ColourMode::k16},
      {ColourMode::k16, "truecolor", "xterm-256color", ColourMode::k16},
      {ColourMode::kTrueColour, "", "linux", ColourMode::kTrueColour},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveColourMode(c.requested, c.colorterm, c.term), c.mode)
        << c.colorterm << " / " << c.term;
  }
}

// ---------------------------------------------------------------- frame writer

// A machine state to render, without a machine.
struct Machine {
  std::array<std::uint8_t, platform::kScreenBytes> screen{};
  platform::DacTable dac = platform::StandardPalette();
  platform::CursorPosition cursor{};
  bool cursor_visible = false;

  Machine() {
    for (int i = 0; i < platform::kCells; ++i) Set(i, ' ', 0x07);
  }
  void Set(int cell, std::uint8_t character, std::uint8_t attribute) {
    screen[2 * static_cast<std::size_t>(cell)] = character;
    screen[2 * static_cast<std::size_t>(cell) + 1] = attribute;
  }
  FrameSource Source() const { return FrameSource{screen, dac, cursor, cursor_visible}; }
};

std::string Render(FrameWriter& writer, const Machine& machine) {
  std::string out;
  writer.Write(machine.Source(), out);
  return out;
}

// Whether the terminal shows the machine's screen and its cursor as the machine has them,
// having met no sequence that the writer has no business sending.
testing::AssertionResult ShowsMachine(const TestTerminal& terminal, const Machine& machine,
                                      ColourMode mode) {
  if (!terminal.Shows(machine.screen, machine.dac, mode)) {
    return testing::AssertionFailure() << "the screen differs";
  }
  if (terminal.unknown_sequences != 0) {
    return testing::AssertionFailure() << terminal.unknown_sequences << " unknown sequences";
  }
  if (machine.cursor_visible != terminal.cursor_shown) {
    return testing::AssertionFailure() << "cursor shown: " << terminal.cursor_shown;
  }
  if (machine.cursor_visible &&
      (terminal.x != machine.cursor.x - 1 || terminal.y != machine.cursor.y - 1)) {
    return testing::AssertionFailure() << "cursor at " << terminal.x << "," << terminal.y;
  }
  return testing::AssertionSuccess();
}

TEST(FrameWriter, OneCellChangeSendsOnlyThatCell) {
  FrameWriter writer(ColourMode::kTrueColour);
  Machine machine;
  Render(writer, machine);
  machine.Set(4 * 80 + 9, 'X', 0x1E);  // yellow on blue at (10, 5)
  EXPECT_EQ(Render(writer, machine), "\x1b[5;10H\x1b[38;2;255;255;85;48;2;0;0;170mX");
  EXPECT_EQ(Render(writer, machine), "");
  machine.Set(4 * 80 + 10, 'Y', 0x1E);  // its neighbour, in the pen already set
  EXPECT_EQ(Render(writer, machine), "Y");
}

TEST(FrameWriter, ColourNumbersInEachMode) {
  struct Case {
    ColourMode mode;
    const char* sgr;
  };
  const Case cases[] = {
      {ColourMode::kTrueColour, "\x1b[5;38;2;255;255;85;48;2;0;0;170m"},
      {ColourMode::k256, "\x1b[5;38;5;227;48;5;19m"},
      {ColourMode::k16, "\x1b[5;93;44m"},
  };
  for (const Case& c : cases) {
    FrameWriter writer(c.mode);
    Machine machine;
    Render(writer, machine);
    machine.Set(0, 'X', 0x9E);  // blinking yellow on blue
    const std::string out = Render(writer, machine);
    EXPECT_NE(out.find(c.sgr), std::string::npos) << testing::PrintToString(out);
  }
}

TEST(FrameWriter, FirstFrameClearsAndDrawsEverything) {
  FrameWriter writer(ColourMode::kTrueColour);
  Machine machine;
  machine.Set(0, 'A', 0x07);
  machine.Set(1999, 'Z', 0x07);
  const std::string first = Render(writer, machine);
  EXPECT_LT(first.find("\x1b[0m\x1b[2J"), first.find('A')) << "a clear in default colours first";
  TestTerminal terminal;
  terminal.Play(first);
  EXPECT_EQ(terminal.RowText(0).substr(0, 1), "A");
  EXPECT_EQ(terminal.RowText(24).substr(79), "Z");
  // After Invalidate the picture is drawn whole again.
  writer.Invalidate();
  const std::string again = Render(writer, machine);
  EXPECT_NE(again.find("\x1b[2J"), std::string::npos);
  EXPECT_GE(again.size(), 2000u);
}

TEST(FrameWriter, CursorShownAtTheMachinesCursorOnlyWhenVisible) {
  FrameWriter writer(ColourMode::kTrueColour);
  Machine machine;
  Render(writer, machine);
  machine.cursor = {3, 4};
  EXPECT_EQ(Render(writer, machine), "");  // hidden: its place doesn't matter
  machine.cursor_visible = true;
  EXPECT_EQ(Render(writer, machine), "\x1b[4;3H\x1b[?25h");
  machine.cursor = {3, 5};
  EXPECT_EQ(Render(writer, machine), "\x1b[B");  // one row down: CUD is shorter than CUP
  machine.cursor_visible = false;
  EXPECT_EQ(Render(writer, machine), "\x1b[?25l");
}

// Every glyph, every attribute, random changes, fades and cursor moves: after each frame
// the terminal shows exactly what the machine holds.
TEST(FrameWriter, TerminalAlwaysShowsTheMachine) {
  for (const ColourMode mode : {ColourMode::kTrueColour, ColourMode::k256, ColourMode::k16}) {
    FrameWriter writer(mode);
    TestTerminal terminal;
    Machine machine;
    std::mt19937 random(7);
    for (int frame = 0; frame < 300; ++frame) {
      const int kind = static_cast<int>(random() % 10);
      if (kind < 5) {
        const int changes = static_cast<int>(random() % 40);
        for (int k = 0; k < changes; ++k) {
          machine.Set(static_cast<int>(random() % 2000), static_cast<std::uint8_t>(random()),
                      static_cast<std::uint8_t>(random()));
        }
      } else if (kind == 5) {
        const int row = static_cast<int>(random() % 25);
        const auto attribute = static_cast<std::uint8_t>(random());
        for (int x = 0; x < 80; ++x) {
          machine.Set(row * 80 + x, static_cast<std::uint8_t>("news  of the day "[(x + frame) % 17]), attribute);
        }
      } else if (kind == 6) {
        for (std::uint8_t& component : machine.dac) component = component > 0 ? component - 1 : 0;
      } else if (kind == 7) {
        machine.dac = (random() % 2) != 0 ? platform::StandardPalette() : platform::DacTable{};
        if (random() % 3 == 0) machine.dac.fill(63);
      } else if (kind == 8) {
        machine.cursor = {static_cast<int>(random() % 80) + 1, static_cast<int>(random() % 25) + 1};
        machine.cursor_visible = (random() % 2) != 0;
      } else if (random() % 4 == 0) {
        writer.Invalidate();
      }
      terminal.Play(Render(writer, machine));
      ASSERT_TRUE(ShowsMachine(terminal, machine, mode)) << "frame " << frame;
    }
  }
}

TEST(FrameWriter, NothingTheProgramWroteReachesTheTerminal) {
  // Every byte value as a character: only glyphs go out, and the strict terminal model
  // fails on any sequence or control code the writer doesn't use.
  FrameWriter writer(ColourMode::kTrueColour);
  Machine machine;
  for (int i = 0; i < 2000; ++i) machine.Set(i, static_cast<std::uint8_t>(i), 0x07);
  TestTerminal terminal;
  terminal.Play(Render(writer, machine));
  EXPECT_TRUE(terminal.Shows(machine.screen, machine.dac, ColourMode::kTrueColour));
  EXPECT_EQ(terminal.unknown_sequences, 0);
}

// The sizes of typical frames in 24-bit colour.
TEST(FrameWriter, FrameSizes) {
  FrameWriter writer(ColourMode::kTrueColour);
  Machine machine;
  Render(writer, machine);

  // A news line step: the top row moves one cell, in one colour.
  const std::string news = "ZARNE news: new art from the groups this month, and more to come.     ";
  for (int step = 0; step < 2; ++step) {
    for (int x = 0; x < 80; ++x) {
      machine.Set(x, static_cast<std::uint8_t>(news[static_cast<std::size_t>(x + step) % news.size()]), 0x03);
    }
    const std::string out = Render(writer, machine);
    if (step == 1) {
      EXPECT_LE(out.size(), 150u) << testing::PrintToString(out);
    }
  }

  // The browser's background: the logo screen, the list frame and the info panel.
  Machine browser;
  {
    NullHost host;
    platform::Pc pc(host);
    display::DrawLogoBackground(pc);
    display::DrawListFrame(pc);
    display::DrawInfoPanel(pc);
    browser.screen = pc.Screen().Bytes();
  }
  FrameWriter fresh(ColourMode::kTrueColour);
  TestTerminal terminal;
  const std::string full = Render(fresh, browser);
  EXPECT_LE(full.size(), 12u * 1024u);
  terminal.Play(full);
  // Steps of a fade: every colour one step darker, every cell sent again, without a clear.
  for (int step = 0; step < 3; ++step) {
    for (std::uint8_t& component : browser.dac) component = component > 0 ? component - 1 : 0;
    const std::string fade = Render(fresh, browser);
    EXPECT_EQ(fade.find("\x1b[2J"), std::string::npos);
    EXPECT_LE(fade.size(), 10u * 1024u) << "step " << step;
    terminal.Play(fade);
    EXPECT_TRUE(terminal.Shows(browser.screen, browser.dac, ColourMode::kTrueColour))
        << "step " << step;
  }
  EXPECT_EQ(terminal.unknown_sequences, 0);
}

// The SGR sequences in a frame.
int PenChanges(std::string_view bytes) {
  int count = 0;
  for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos;
       at = bytes.find("\x1b[", at + 1)) {
    std::size_t end = at + 2;
    while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
    if (end < bytes.size() && bytes[end] == 'm') ++count;
  }
  return count;
}

// Cells of a few colours mixed cell by cell, all changed at once (a fade): each colour is
// set once and its cells reached by cursor moves, not a colour change at every cell.
TEST(FrameWriter, ManyCellsOfFewColoursGoOutColourByColour) {
  struct Case {
    const char* name;
    std::array<std::uint8_t, 4> attributes;
    int columns_apart;  // how far one colour's cells are apart on a row
  };
  const Case cases[] = {
      {"two colours, every other cell", {0x1E, 0x4F, 0x1E, 0x4F}, 2},
      {"four colours, blinking among them", {0x1E, 0x4F, 0x9A, 0x07}, 4},
  };
  for (const ColourMode mode : {ColourMode::kTrueColour, ColourMode::k256}) {
    for (const Case& c : cases) {
      FrameWriter writer(mode);
      TestTerminal terminal;
      Machine machine;
      for (int i = 0; i < platform::kCells; ++i) {
        machine.Set(i, static_cast<std::uint8_t>('A' + i % 26),
                    c.attributes[static_cast<std::size_t>(i % c.columns_apart)]);
      }
      terminal.Play(Render(writer, machine));
      for (std::size_t k = 0; k < machine.dac.size(); ++k) {
        machine.dac[k] = static_cast<std::uint8_t>(machine.dac[k] * 3 / 4);  // a deep step
      }
      const std::string fade = Render(writer, machine);
      terminal.Play(fade);
      EXPECT_TRUE(terminal.Shows(machine.screen, machine.dac, mode)) << c.name;
      EXPECT_EQ(terminal.unknown_sequences, 0) << c.name;
      EXPECT_LE(PenChanges(fade), 2 * c.columns_apart)
          << c.name << " " << testing::PrintToString(fade.substr(0, 200));
      EXPECT_GT(PenChanges(fade), 0) << c.name;
    }
  }
}

// A blank is sent as a space in its background colour, never as a full block, whichever way
// the writer chooses for the frame: fonts that leave a hair of gap around a full block would
// rule a field of spaces with lines. Blanks among foreground-coloured glyphs tempt the
// writer most.
TEST(FrameWriter, BlanksGoOutAsSpaces) {
  const std::string full_block = "\u2588";
  for (const ColourMode mode : {ColourMode::kTrueColour, ColourMode::k256, ColourMode::k16}) {
    FrameWriter writer(mode);
    Machine machine;
    for (int i = 0; i < platform::kCells; ++i) {
      // 'x' in blue on black beside blanks on blue: a full block in the pen already in force
      // would save a colour change for each blank.
      machine.Set(i, i % 2 == 0 ? 'x' : ' ', i % 2 == 0 ? 0x01 : 0x10);
    }
    std::string frames = Render(writer, machine);
    for (int step = 0; step < 3; ++step) {
      for (auto& component : machine.dac) component = static_cast<std::uint8_t>(component * 3 / 4);
      frames += Render(writer, machine);
    }
    EXPECT_EQ(frames.find(full_block), std::string::npos) << static_cast<int>(mode);
  }
}

// Screens like art (a few colours, blocks, half blocks, blanks, blink) through fades down and
// up, palette flashes, edits and redraws: after each frame the terminal shows the machine,
// whichever way the writer chose for the frame.
TEST(FrameWriter, TerminalShowsArtThroughFades) {
  const std::array<std::uint8_t, 8> pens = {0x07, 0x0F, 0x1E, 0x4C, 0x30, 0x9B, 0x08, 0x62};
  const std::array<std::uint8_t, 9> glyphs = {' ', 0xDB, 0xDC, 0xDF, 0xDD, 0xDE, 0xB1, 'Z', 0x00};
  for (const ColourMode mode : {ColourMode::kTrueColour, ColourMode::k256, ColourMode::k16}) {
    FrameWriter writer(mode);
    TestTerminal terminal;
    Machine machine;
    std::mt19937 random(11);
    const auto paint = [&](int cell) {
      machine.Set(cell, glyphs[random() % glyphs.size()], pens[random() % pens.size()]);
    };
    for (int i = 0; i < platform::kCells; ++i) paint(i);
    platform::DacTable full = platform::StandardPalette();
    int level = 0;  // steps down from the full palette
    for (int frame = 0; frame < 200; ++frame) {
      const int kind = static_cast<int>(random() % 8);
      if (kind < 4) {
        level = std::clamp(level + (kind < 2 ? 1 : -1) * static_cast<int>(1 + random() % 8), 0, 63);
      } else if (kind == 4) {
        const int changes = static_cast<int>(random() % 300);
        for (int k = 0; k < changes; ++k) paint(static_cast<int>(random() % 2000));
      } else if (kind == 5) {
        full = (random() % 2) != 0 ? platform::StandardPalette() : platform::DacTable{};
        if (random() % 3 == 0) full.fill(63);
      } else if (kind == 6) {
        machine.cursor = {static_cast<int>(random() % 80) + 1, static_cast<int>(random() % 25) + 1};
        machine.cursor_visible = (random() % 2) != 0;
      } else if (random() % 3 == 0) {
        writer.Invalidate();
      }
      for (std::size_t k = 0; k < full.size(); ++k) {
        machine.dac[k] = static_cast<std::uint8_t>(std::max(0, full[k] - level));
      }
      terminal.Play(Render(writer, machine));
      ASSERT_TRUE(ShowsMachine(terminal, machine, mode)) << "frame " << frame;
    }
  }
}

// ---------------------------------------------------------------- end message

TEST(OutputTail, KeepsThePrintableLastLines) {
  struct Case {
    const char* name;
    std::vector<std::string> writes;
    bool clear_after_first;
    std::string message;
  };
  const Case cases[] = {
      {"a stop", {"ZARNE.DAT not found!", "\r\n"}, false, "ZARNE.DAT not found!\n"},
      {"a run-time error report",
       {"\x1b[0m\r\n", "The program ended in a run-time error.\r\n",
        "Run-time error 2: File not found.\r\n", "Error address 1A2B:3C4D.\r\n"},
       false,
       "The program ended in a run-time error.\nRun-time error 2: File not found.\nError address "
       "1A2B:3C4D.\n"},
      {"only what came after the last wait", {"screen text\r\n", "File not encrypted\r\n"}, true,
       "File not encrypted\n"},
      {"sequences and control codes taken out, code page 437 as UTF-8",
       {"\x1b[1;31mBad\x1b[K \x07tab\x1b]0;x\x1b" "7le \x82\r\n"}, false, "Bad tab0;xle \xc3\xa9\n"},
      {"at most four lines", {"1\r\n2\r\n3\r\n4\r\n5\r\n6"}, false, "3\n4\n5\n6\n"},
  };
  for (const Case& c : cases) {
    OutputTail tail;
    for (std::size_t i = 0; i < c.writes.size(); ++i) {
      tail.Append(Bytes(c.writes[i]));
      if (i == 0 && c.clear_after_first) tail.Clear();
    }
    EXPECT_EQ(tail.Message(), c.message) << c.name;
  }
}

TEST(OutputTail, KeepsOnlyTheTailOfLongOutput) {
  OutputTail tail;
  const std::string junk(10000, 'j');
  tail.Append(Bytes(junk));
  for (int i = 0; i < 100; ++i) tail.Append(Bytes("more junk"));
  tail.Append(Bytes("\r\nZARNE.TRN not found!\r\n"));
  EXPECT_EQ(tail.Message().substr(tail.Message().rfind('\n', tail.Message().size() - 2) + 1),
            "ZARNE.TRN not found!\n");
  EXPECT_LE(tail.Message().size(), 2 * OutputTail::kKeptBytes);
}

}  // namespace
}  // namespace terminal
