// The window host's pure parts: SDL's keys to BIOS keys, the text input in code page 437,
// the queue of keys beyond the BIOS buffer, and the whole scale factor that fits a display.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/common/key_queue.hpp"
#include "hosts/window/key_map.hpp"
#include "hosts/window/sdl_window.hpp"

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
KeyAction LookBack(host_common::LookBackKey key) { return {KeyAction::Kind::kLookBack, {}, key}; }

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
      // The look-back keys; Home and End only with Shift.
      {SDLK_PAGEUP, KMOD_NONE, LookBack(host_common::LookBackKey::kPageUp)},
      {SDLK_PAGEUP, KMOD_LSHIFT, LookBack(host_common::LookBackKey::kPageUp)},
      {SDLK_PAGEDOWN, KMOD_RSHIFT, LookBack(host_common::LookBackKey::kPageDown)},
      {SDLK_HOME, KMOD_LSHIFT, LookBack(host_common::LookBackKey::kTop)},
      {SDLK_END, KMOD_RSHIFT, LookBack(host_common::LookBackKey::kLive)},
      {SDLK_HOME, KMOD_NONE, kNone},
      {SDLK_END, KMOD_LCTRL, kNone},
      {SDLK_a, KMOD_NONE, kNone},  // a character: it comes as text
      {SDLK_c, KMOD_NONE, kNone},
  };
  for (const Case& c : cases) {
    const KeyAction got = MapKeyDown(c.symbol, c.modifiers);
    EXPECT_EQ(got, c.expected) << "key symbol " << c.symbol << " modifiers " << c.modifiers
                               << ": kind " << static_cast<int>(got.kind) << " code "
                               << int{got.key.code} << " scan " << int{got.key.scan};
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
      {"\u00e9", {0x82}},              // é
      {"\u00fc\u00df", {0x81, 0xE1}},  // ü ß
      {"\u2591\u00bd", {0xB0, 0xAB}},  // ░ ½
      {"\u263a", {}},                  // a control picture would type a control code
      {"\u20ac", {}},                  // € has no code page 437 form
      {"a\x01"
       "b\x7f",
       {'a', 'b'}},  // control characters are no text
      {"\xff"
       "a",
       {'a'}},           // a byte that starts no character
      {"b\xc3", {'b'}},  // a character cut short
      {"\xe2\x96"
       "c",
       {'c'}},  // a cut character before the next one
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

TEST(WindowScale, TheLargestWholeFactorThatFits) {
  struct Case {
    int width, height, scale;
  };
  const Case cases[] = {
      {1024, 768, 1},  {1440, 800, 2},  {1439, 800, 1}, {1920, 1040, 2},
      {2560, 1400, 3}, {3840, 2110, 5}, {640, 480, 1},  {0, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FittingScale(c.width, c.height), c.scale) << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace window
