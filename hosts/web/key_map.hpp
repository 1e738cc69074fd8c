#pragma once
// A web page's keyboard events to the keys of a PC keyboard, as the window host maps its
// keyboard: the cursor keys, F1, F2, Enter, Esc, Backspace, Tab, Space, the left Alt with
// a letter, Ctrl with a letter, and the characters of code page 437 that a key types.
// Ctrl-C and Ctrl+Pause are the Ctrl-Break. PgUp and PgDn (with or without Shift),
// Shift+Home and Shift+End are the look-back keys. A key that maps to nothing is left to
// the browser.

#include <cstdint>
#include <string_view>

#include "hosts/common/look_back.hpp"
#include "platform/keyboard.hpp"

namespace web {

struct KeyAction {
  enum class Kind : std::uint8_t { kNone, kKey, kBreak, kLookBack };
  Kind kind = Kind::kNone;
  platform::BiosKey key{};
  host_common::LookBackKey look_back = host_common::LookBackKey::kPageUp;
  friend bool operator==(const KeyAction&, const KeyAction&) = default;
};

// One keydown event: its `key` (the DOM's key value: "ArrowUp", "F1", "a", "é", " ") and
// `code` (the physical key: "KeyA", "Numpad8"). `alt` is the Alt key that is not AltGr.
struct DomKey {
  std::string_view key;
  std::string_view code;
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
};

KeyAction MapDomKey(const DomKey& event);

}  // namespace web
