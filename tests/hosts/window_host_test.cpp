// The window host's pure parts: SDL's keys to BIOS keys, the text input in code page 437,
// the queue of keys beyond the BIOS buffer, the VGA's blink and cursor phases on the real
// clock, the cursor drawn over the picture, and the whole scale factor that fits a display.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/window/key_map.hpp"
#include "hosts/common/key_queue.hpp"
#include "hosts/window/screen_frame.hpp"
#include "hosts/window/sdl_window.hpp"
#include "platform/screen_buffer.hpp"
#include "platform/vga.hpp"

namespace window {
namespace {

using host_common::KeyQueue;
using platform::BiosKey;
using platform::ExtendedKey;
using platform::OrdinaryKey;

KeyAction Key(BiosKey key) { return {KeyAction::Kind::kKey, key}; }
constexpr KeyAction kNone{};
constexpr KeyAction kBreak{KeyAction::Kind::kBreak, {}};
constexpr KeyAction kToggle{KeyAction::Kind::kToggleFullscreen, {}};

TEST(WindowKeys, KeyPressesGiveTheBiosKeys) {
  struct Case {
    SDL_Keycode symbol;
    std::uint16_t modifiers;
    KeyAction expected;
  };
  const Case cases[] = {
      {SDLK_UP, KMOD_NONE, Key(ExtendedKey(72))},
      {SDLK_DOWN, KMOD_NONE, Key(ExtendedKey(80))},
      {SDLK_LEFT, KMOD_NONE, Key(ExtendedKey(75))},
      {SDLK_RIGHT, KMOD_SHIFT, Key(ExtendedKey(77))},
      {SDLK_F1, KMOD_NONE, Key(ExtendedKey(59))},
      {SDLK_F2, KMOD_NONE, Key(ExtendedKey(60))},
      {SDLK_F3, KMOD_NONE, kNone},
      // The keypad's cursor keys without Num Lock; with it they type digits as text.
      {SDLK_KP_8, KMOD_NONE, Key(ExtendedKey(72))},
      {SDLK_KP_2, KMOD_NONE, Key(ExtendedKey(80))},
      {SDLK_KP_8, KMOD_NUM, kNone},
      {SDLK_RETURN, KMOD_NONE, Key(OrdinaryKey(13))},
      {SDLK_KP_ENTER, KMOD_NUM, Key(OrdinaryKey(13))},
      {SDLK_ESCAPE, KMOD_NONE, Key(OrdinaryKey(27))},
      {SDLK_BACKSPACE, KMOD_NONE, Key(OrdinaryKey(8))},
      {SDLK_TAB, KMOD_NONE, Key(OrdinaryKey(9))},
      {SDLK_SPACE, KMOD_NONE, Key(OrdinaryKey(32))},
      {SDLK_SPACE, KMOD_LCTRL, kNone},
      // Alt with a letter: 0 and the letter key's scan code.
      {SDLK_d, KMOD_LALT, Key(ExtendedKey(32))},
      {SDLK_q, KMOD_LALT, Key(ExtendedKey(16))},
      {SDLK_m, KMOD_LALT | KMOD_SHIFT, Key(ExtendedKey(50))},
      // The right Alt is AltGr on many layouts: its characters come as text.
      {SDLK_q, KMOD_RALT, kNone},
      {SDLK_a, KMOD_LCTRL, Key(OrdinaryKey(1))},
      {SDLK_z, KMOD_RCTRL, Key(OrdinaryKey(26))},
      {SDLK_c, KMOD_LCTRL, kBreak},
      {SDLK_c, KMOD_RCTRL | KMOD_LALT, kBreak},
      {SDLK_PAUSE, KMOD_LCTRL, kBreak},
      {SDLK_PAUSE, KMOD_NONE, kNone},
      {SDLK_RETURN, KMOD_LALT, kToggle},
      {SDLK_KP_ENTER, KMOD_RALT, kToggle},
      {SDLK_a, KMOD_NONE, kNone},  // a character: it comes as text
      {SDLK_c, KMOD_NONE, kNone},
  };
  for (const Case& c : cases) {
    const KeyAction got = MapKeyDown(c.symbol, c.modifiers);
    EXPECT_EQ(got, c.expected) << "key " << SDL_GetKeyName(c.symbol) << " modifiers "
                               << c.modifiers << ": kind " << static_cast<int>(got.kind)
                               << " code " << int{got.key.code} << " scan " << int{got.key.scan};
  }
}

std::vector<BiosKey> Text(std::string_view utf8) {
  std::vector<BiosKey> keys;
  MapText(utf8, keys);
  return keys;
}

TEST(WindowKeys, TextBecomesCodePage437Keys) {
  struct Case {
    std::string utf8;
    std::vector<std::uint8_t> codes;
  };
  const Case cases[] = {
      {"a", {'a'}},
      {"Az ~", {'A', 'z', ' ', '~'}},
      {"\u00e9", {0x82}},                // é
      {"\u00fc\u00df", {0x81, 0xE1}},    // ü ß
      {"\u2591\u00bd", {0xB0, 0xAB}},    // ░ ½
      {"\u263a", {}},                    // a control picture would type a control code
      {"\u20ac", {}},                    // € has no code page 437 form
      {"a\x01" "b\x7f", {'a', 'b'}},     // control characters are no text
      {"\xff" "a", {'a'}},               // a byte that starts no character
      {"b\xc3", {'b'}},                  // a character cut short
      {"\xe2\x96" "c", {'c'}},           // a cut character before the next one
  };
  for (const Case& c : cases) {
    std::vector<BiosKey> expected;
    for (const std::uint8_t code : c.codes) expected.push_back(OrdinaryKey(code));
    EXPECT_EQ(Text(c.utf8), expected) << "text \"" << c.utf8 << "\"";
  }
}

TEST(WindowKeys, APressThatGaveItsKeyTypesNoText) {
  KeyTranslator translator;
  std::vector<BiosKey> keys;
  // Space gives its key from the press; the text " " that follows is the same key.
  EXPECT_EQ(translator.KeyDown(SDLK_SPACE, KMOD_NONE), Key(OrdinaryKey(32)));
  translator.Text(" ", keys);
  EXPECT_TRUE(keys.empty());
  // Alt+D is the extended key only, not also a "d".
  EXPECT_EQ(translator.KeyDown(SDLK_d, KMOD_LALT), Key(ExtendedKey(32)));
  translator.Text("d", keys);
  EXPECT_TRUE(keys.empty());
  // A press without text leaves nothing behind that could swallow the next character.
  EXPECT_EQ(translator.KeyDown(SDLK_DOWN, KMOD_NONE), Key(ExtendedKey(80)));
  EXPECT_EQ(translator.KeyDown(SDLK_x, KMOD_NONE), kNone);
  translator.Text("x", keys);
  // Text without a press before it (an input method) is typed too.
  translator.Text("\u00e9", keys);
  EXPECT_EQ(keys, (std::vector<BiosKey>{OrdinaryKey('x'), OrdinaryKey(0x82)}));
}

TEST(WindowKeys, ABurstWaitsForRoomInTheBiosBufferAndABreakGoesFirst) {
  KeyQueue queue;
  platform::Keyboard keyboard;
  for (int i = 0; i < 40; ++i) queue.Push(OrdinaryKey(static_cast<std::uint8_t>('A' + i)));
  queue.Deliver(keyboard);
  EXPECT_EQ(keyboard.Count(), platform::Keyboard::kCapacity);
  EXPECT_EQ(queue.Waiting(), 25u);
  queue.NoteBreak();
  queue.Deliver(keyboard);
  EXPECT_TRUE(keyboard.BreakPending()) << "a break waits for no room in the full buffer";
  // As the program reads, the waiting keys come in, in the order typed.
  std::vector<BiosKey> read;
  while (const auto key = keyboard.Take()) read.push_back(*key);
  queue.Deliver(keyboard);
  while (const auto key = keyboard.Take()) read.push_back(*key);
  queue.Deliver(keyboard);
  while (const auto key = keyboard.Take()) read.push_back(*key);
  ASSERT_EQ(read.size(), 40u);
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i], OrdinaryKey(static_cast<std::uint8_t>('A' + i))) << "key " << i;
  }
  // A burst past the queue's bound loses its end, not its start.
  KeyQueue full;
  for (std::size_t i = 0; i < KeyQueue::kMaxWaitingKeys + 10; ++i) full.Push(OrdinaryKey('x'));
  EXPECT_EQ(full.Waiting(), KeyQueue::kMaxWaitingKeys);
}

TEST(WindowFrame, PhasesFollowTheFramesOf70Hz) {
  // A frame lasts 1/70 s = 14285.7 microseconds.
  EXPECT_EQ(FrameAt(0), 0u);
  EXPECT_EQ(FrameAt(14285), 0u);
  EXPECT_EQ(FrameAt(14286), 1u);
  EXPECT_EQ(FrameAt(1'000'000), 70u);
  struct Case {
    int half_period_frames;
    std::uint64_t from_micros;
    std::uint64_t change_micros;
  };
  const Case cases[] = {
      {16, 0, 228572},        // 16 frames: 228571.4 microseconds, rounded up
      {16, 228571, 228572},
      {16, 228572, 457143},
      {8, 0, 114286},
      {8, 114286, 228572},
  };
  for (const Case& c : cases) {
    const std::uint64_t change = NextPhaseChangeMicros(c.from_micros, c.half_period_frames);
    EXPECT_EQ(change, c.change_micros) << "from " << c.from_micros;
    EXPECT_EQ(PhaseOn(change - 1, c.half_period_frames),
              PhaseOn(c.from_micros, c.half_period_frames));
    EXPECT_NE(PhaseOn(change, c.half_period_frames), PhaseOn(change - 1, c.half_period_frames));
  }
  EXPECT_TRUE(PhaseOn(0, 16));
  EXPECT_FALSE(PhaseOn(228572, 16));
  EXPECT_TRUE(PhaseOn(457143, 16));
}

TEST(WindowFrame, OnlyPhasesThatShowChangeTheLook) {
  platform::ScreenBuffer screen;
  const platform::CursorShape visible{13, 14};
  const platform::CursorShape hidden{0x20 | 13, 14};
  const platform::CursorPosition at{5, 7};
  const std::uint64_t blink_hidden = NextPhaseChangeMicros(0, 16);   // cursor shown too
  const std::uint64_t cursor_off = NextPhaseChangeMicros(0, 8);      // blink still shown

  // Nothing blinks: the blink phase is not part of the look.
  EXPECT_TRUE(LookAt(blink_hidden, screen, platform::BlinkMode::kBlink, at, hidden).blink_visible);
  screen.SetCell(100, 'x', 0x8F);
  EXPECT_FALSE(LookAt(blink_hidden, screen, platform::BlinkMode::kBlink, at, hidden).blink_visible);
  EXPECT_TRUE(LookAt(blink_hidden, screen, platform::BlinkMode::kBright, at, hidden).blink_visible);
  EXPECT_TRUE(LookAt(blink_hidden, screen, platform::BlinkMode::kSteady, at, hidden).blink_visible);

  const FrameLook shown = LookAt(0, screen, platform::BlinkMode::kBlink, at, visible);
  EXPECT_TRUE(shown.cursor_drawn);
  EXPECT_EQ(shown.cursor, at);
  EXPECT_FALSE(LookAt(cursor_off, screen, platform::BlinkMode::kBlink, at, visible).cursor_drawn);
  // A hidden cursor, or one whose start line is past its end line, shows no lines; where
  // it stands then doesn't matter.
  const platform::CursorShape empty{15, 3};
  EXPECT_EQ(LookAt(0, screen, platform::BlinkMode::kBlink, at, hidden),
            LookAt(0, screen, platform::BlinkMode::kBlink, {1, 1}, hidden));
  EXPECT_FALSE(LookAt(0, screen, platform::BlinkMode::kBlink, at, empty).cursor_drawn);
}

// One pixel of the picture.
std::array<std::uint8_t, 3> Pixel(const platform::RgbImage& image, int x, int y) {
  const auto at = static_cast<std::size_t>((y * image.width + x) * 3);
  return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]};
}

TEST(WindowFrame, TheCursorIsDrawnInTheCellsForegroundOnItsScanLines) {
  std::array<platform::VgaFont::Glyph, 256> glyphs{};  // blank glyphs: only the cursor shows
  const platform::VgaFont font(glyphs);
  const platform::Vga vga;
  platform::ScreenBuffer screen;
  screen.Fill(' ', 0x07);
  screen.SetCell(2 * 80 + 1, 'A', 0x1E);   // (2, 3): yellow on blue
  screen.SetCell(2 * 80 + 2, 0xC4, 0x1E);  // (3, 3): a line-drawing character
  const std::array<std::uint8_t, 3> yellow{255, 255, 85};
  const std::array<std::uint8_t, 3> blue{0, 0, 170};

  struct Case {
    platform::CursorShape shape;
    int x;
    int first_line;  // -1: no cursor
    int last_line;
    int columns;     // 8, or 9 for a line-drawing character
  };
  const Case cases[] = {
      {{13, 14}, 2, 13, 14, 8},
      {{0, 15}, 2, 0, 15, 8},
      {{6, 31}, 2, 6, 15, 8},   // an end line past the cell stops at its last line
      {{13, 14}, 3, 13, 14, 9},
      {{0x20 | 13, 14}, 2, -1, -1, 0},
      {{14, 13}, 2, -1, -1, 0},
  };
  for (const Case& c : cases) {
    const platform::CursorPosition at{c.x, 3};
    platform::RgbImage image;
    DrawFrame(screen, vga, font, platform::BlinkMode::kBlink,
              LookAt(0, screen, platform::BlinkMode::kBlink, at, c.shape), image);
    const int left = (c.x - 1) * 9;
    for (int line = 0; line < 16; ++line) {
      for (int column = 0; column < 9; ++column) {
        const bool lit = line >= c.first_line && line <= c.last_line && column < c.columns;
        EXPECT_EQ(Pixel(image, left + column, 32 + line), lit ? yellow : blue)
            << "shape " << int{c.shape.start_line} << "-" << int{c.shape.end_line} << " cell x "
            << c.x << " line " << line << " column " << column;
      }
    }
  }
}

TEST(WindowScale, TheLargestWholeFactorThatFits) {
  struct Case {
    int width, height, scale;
  };
  const Case cases[] = {
      {1024, 768, 1}, {1440, 800, 2}, {1439, 800, 1}, {1920, 1040, 2},
      {2560, 1400, 3}, {3840, 2110, 5}, {640, 480, 1}, {0, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FittingScale(c.width, c.height), c.scale) << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace window
