// The page's keydown events as PC keys: the same keys as the window host's keyboard.
#include "hosts/web/key_map.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::ExtendedKey;
using platform::OrdinaryKey;
using web::DomKey;
using web::KeyAction;
using web::MapDomKey;

KeyAction Key(platform::BiosKey key) { return {KeyAction::Kind::kKey, key}; }
KeyAction LookBack(host_common::LookBackKey key) { return {KeyAction::Kind::kLookBack, {}, key}; }

struct Case {
  const char* what;
  DomKey event;
  KeyAction expected;
};

TEST(WebKeyMap, MapsThePageKeysAsTheWindowHostDoes) {
  const Case cases[] = {
      {"up", {"ArrowUp", "ArrowUp"}, Key(ExtendedKey(platform::scan::kUp))},
      {"keypad down without Num Lock",
       {"ArrowDown", "Numpad2"},
       Key(ExtendedKey(platform::scan::kDown))},
      {"left", {"ArrowLeft", "ArrowLeft"}, Key(ExtendedKey(platform::scan::kLeft))},
      {"right", {"ArrowRight", "ArrowRight"}, Key(ExtendedKey(platform::scan::kRight))},
      {"F1", {"F1", "F1"}, Key(ExtendedKey(platform::scan::kF1))},
      {"F2", {"F2", "F2"}, Key(ExtendedKey(platform::scan::kF2))},
      {"enter", {"Enter", "NumpadEnter"}, Key(OrdinaryKey(13))},
      {"esc", {"Escape", "Escape"}, Key(OrdinaryKey(27))},
      {"space", {" ", "Space"}, Key(OrdinaryKey(32))},
      {"backspace", {"Backspace", "Backspace"}, Key(OrdinaryKey(8))},
      {"tab", {"Tab", "Tab"}, Key(OrdinaryKey(9))},
      {"a letter", {"p", "KeyP"}, Key(OrdinaryKey('p'))},
      {"a capital", {"P", "KeyP"}, Key(OrdinaryKey('P'))},
      // Alt goes by the physical key: a layout's Alt+D may type another character.
      {"Alt+D", {"∂", "KeyD", true}, Key(ExtendedKey(platform::scan::kAltD))},
      {"Ctrl+A", {"a", "KeyA", false, true}, Key(OrdinaryKey(1))},
      {"Ctrl+C is the break", {"c", "KeyC", false, true}, {KeyAction::Kind::kBreak, {}}},
      {"Ctrl+Pause is the break", {"Pause", "Pause", false, true}, {KeyAction::Kind::kBreak, {}}},
      {"a character of code page 437", {"é", "Digit2"}, Key(OrdinaryKey(0x82))},
      {"a control picture types no control code", {"☺", "KeyX"}, {}},
      {"a character code page 437 lacks", {"€", "KeyE"}, {}},
      {"Alt+Space is the browser's", {" ", "Space", true}, {}},
      {"Ctrl+digit is the browser's", {"1", "Digit1", false, true}, {}},
      {"F5 is the browser's", {"F5", "F5"}, {}},
      {"a modifier alone", {"Shift", "ShiftLeft"}, {}},
      {"PgUp looks back", {"PageUp", "PageUp"}, LookBack(host_common::LookBackKey::kPageUp)},
      {"Shift+PgDn",
       {"PageDown", "PageDown", false, false, true},
       LookBack(host_common::LookBackKey::kPageDown)},
      {"Shift+Home",
       {"Home", "Home", false, false, true},
       LookBack(host_common::LookBackKey::kTop)},
      {"Shift+End", {"End", "End", false, false, true}, LookBack(host_common::LookBackKey::kLive)},
      {"Home alone is nothing", {"Home", "Home"}, {}},
      {"Ctrl+PgUp is the browser's", {"PageUp", "PageUp", false, true}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MapDomKey(c.event), c.expected) << c.what;
  }
}

}  // namespace
