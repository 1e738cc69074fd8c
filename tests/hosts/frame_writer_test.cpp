// The terminal's frame writer, checked by playing its output into a small strict terminal
// model, and its bytes for a fixed run of frames against what it has always written.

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
#include "hosts/terminal/frame_writer.hpp"
#include "platform/cp437.hpp"
#include "platform/pc.hpp"
#include "tests/hosts/test_terminal.hpp"

namespace terminal {
namespace {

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

// A piece that asks for bright backgrounds (the VGA set so) turns its bit-7 cells from
// blinking to bright backgrounds at the next frame, and back.
TEST(FrameWriter, ABlinkModeChangeSendsTheCellsItChanges) {
  FrameWriter writer(ColourMode::kTrueColour);
  Machine machine;
  machine.Set(0, 'X', 0xC0);  // black on red, blinking
  Render(writer, machine);
  writer.SetBlinkMode(picture::BlinkMode::kBright);
  const std::string bright = Render(writer, machine);
  EXPECT_NE(bright.find("48;2;255;85;85m"), std::string::npos) << bright;
  EXPECT_NE(bright.find("\x1b[25;"), std::string::npos) << bright;  // blink off
  writer.SetBlinkMode(picture::BlinkMode::kBlink);
  const std::string back = Render(writer, machine);
  EXPECT_NE(back.find("48;2;170;0;0"), std::string::npos) << back;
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
          machine.Set(row * 80 + x,
                      static_cast<std::uint8_t>("news  of the day "[(x + frame) % 17]), attribute);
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
      machine.Set(x,
                  static_cast<std::uint8_t>(news[static_cast<std::size_t>(x + step) % news.size()]),
                  0x03);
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

// The CSI sequences with final byte `final_byte` in a frame.
int Sequences(std::string_view bytes, char final_byte) {
  int count = 0;
  for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos;
       at = bytes.find("\x1b[", at + 1)) {
    std::size_t end = at + 2;
    while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
    if (end < bytes.size() && bytes[end] == final_byte) ++count;
  }
  return count;
}

// Full blocks scattered among glyphs, in colours no glyph has as its background: the
// writer erases them in (ECH) rather than reaching each. The erasing paints only cells still
// to be written: where a later frame changes the blocks and not the glyphs between them,
// those glyphs stay as they are.
TEST(FrameWriter, ScatteredBlocksAreErasedIn) {
  for (const ColourMode mode : {ColourMode::kTrueColour, ColourMode::k256, ColourMode::k16}) {
    FrameWriter writer(mode);
    TestTerminal terminal;
    Machine machine;
    // Blocks in every third cell, of two colours in turn; the glyphs between them shifted
    // on the rows above `glyph_rows`.
    const auto paint = [&](std::uint8_t first, std::uint8_t second, int shift, int glyph_rows) {
      for (int i = 0; i < platform::kCells; ++i) {
        if (i % 3 == 0) {
          machine.Set(i, 0xDB, (i / 3) % 2 == 0 ? first : second);
        } else {
          const int letter = i + (i / platform::kColumns < glyph_rows ? shift : 0);
          machine.Set(i, static_cast<std::uint8_t>('a' + letter % 26), i % 3 == 1 ? 0x07 : 0x1E);
        }
      }
    };
    paint(0x09, 0x0D, 0, 0);
    std::string frames = Render(writer, machine);
    terminal.Play(frames);
    EXPECT_TRUE(ShowsMachine(terminal, machine, mode)) << static_cast<int>(mode);
    for (int step = 1; step <= 3; ++step) {
      paint(step % 2 == 0 ? 0x09 : 0x0C, step % 2 == 0 ? 0x0D : 0x0A, step, 6 * step);
      const std::string frame = Render(writer, machine);
      terminal.Play(frame);
      EXPECT_TRUE(ShowsMachine(terminal, machine, mode))
          << static_cast<int>(mode) << " step " << step;
      frames += frame;
    }
    EXPECT_GT(Sequences(frames, 'X'), 3) << static_cast<int>(mode);

    // A terminal that erases in its default colours gets the blocks written.
    FrameWriter writing(mode, picture::BlinkMode::kBlink, FrameWriter::Erasing::kNone);
    TestTerminal written;
    const std::string without = Render(writing, machine);
    written.Play(without);
    EXPECT_TRUE(ShowsMachine(written, machine, mode)) << static_cast<int>(mode);
    EXPECT_EQ(Sequences(without, 'X'), 0) << static_cast<int>(mode);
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

// One fixed run of frames: power-on, art in every colour with blink and block glyphs
// through the console driver, a fade over the DAC's levels, a hidden cursor.
std::string GoldenRun(ColourMode mode) {
  constexpr std::string_view kGlyphs = "\xB0\xB1\xB2\xDB\xDC\xDF\xDD\xDE A\xC4\xCD\x01";
  NullHost host;
  platform::Pc pc(host);
  FrameWriter writer(mode);
  std::string all;
  const auto frame = [&] {
    const FrameSource source{
        std::span<const std::uint8_t, platform::kScreenBytes>(pc.Screen().Bytes()),
        std::span<const std::uint8_t, platform::kDacBytes>(pc.Video().Dac()), pc.Console().Cursor(),
        pc.Video().GetCursorShape().Visible()};
    writer.Write(source, all);
  };
  frame();
  for (int row = 0; row < 25; ++row) {
    std::string line = "\x1b[" + std::to_string(row + 1) + ";1H";
    for (int x = 0; x < 80; ++x) {
      const int colour = (row * 80 + x) % 256;
      line += "\x1b[";
      line += (colour & 0x80) != 0 ? "5;" : "25;";
      line += (colour & 0x08) != 0 ? "1;" : "22;";
      line += std::to_string(30 + (colour & 7)) + ";" + std::to_string(40 + ((colour >> 4) & 7));
      line += "m";
      line.push_back(kGlyphs[static_cast<std::size_t>((x + row) % 13)]);
    }
    pc.Write(line);
    if (row % 5 == 4) frame();
  }
  pc.GotoXY(40, 12);
  frame();
  const platform::DacTable full = pc.Video().Dac();
  for (int level = 1; level <= 63; level += 2) {
    platform::DacTable faded{};
    for (std::size_t k = 0; k < faded.size(); ++k) {
      faded[k] = static_cast<std::uint8_t>(std::max(0, full[k] - level));
    }
    pc.Video().WriteDac(faded);
    frame();
  }
  pc.Video().WriteDac(full);
  pc.Video().SetCursorShape({0x20 | 13, 14});
  pc.Write(std::string_view("\x1b[2J\x1b[0;36mDone."));
  frame();
  return all;
}

std::uint64_t Fnv1a(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037u;
  for (const char c : bytes) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 1099511628211u;
  }
  return hash;
}

// The frames' bytes are the terminal host's output: they stay as they are unless the
// writer is changed on purpose (then the new sizes and hashes are taken from this test's
// failure message, after checking the new frames in a terminal).
TEST(FrameWriter, AFixedRunOfFramesKeepsItsBytes) {
  struct Case {
    ColourMode mode;
    std::size_t size;
    std::uint64_t hash;
  };
  const Case cases[] = {
      {ColourMode::kTrueColour, 503597, 0xf9108a9e72187883u},
      {ColourMode::k256, 242066, 0x396a9495751a8f65u},
      {ColourMode::k16, 68088, 0xfc9a2fe6d8049863u},
  };
  for (const Case& c : cases) {
    const std::string run = GoldenRun(c.mode);
    EXPECT_EQ(run.size(), c.size) << static_cast<int>(c.mode);
    EXPECT_EQ(Fnv1a(run), c.hash) << static_cast<int>(c.mode) << ": 0x" << std::hex << Fnv1a(run);
  }
}

}  // namespace
}  // namespace terminal
