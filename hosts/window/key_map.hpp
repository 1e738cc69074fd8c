#pragma once
// SDL's keyboard events to the keys of a PC keyboard. A key press gives the keys that
// carry no text (the cursor keys, F1, F2, Enter, Esc, Backspace, Tab, Space, Alt or Ctrl
// with a letter) and the Ctrl-Break; the characters come from the text input, in code
// page 437. The text that a key press also produces is dropped when the press already
// gave its key, so that Space or Alt+D is typed once.

#include <SDL_keyboard.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "hosts/common/look_back.hpp"
#include "platform/keyboard.hpp"

namespace window {

struct KeyAction {
  // kLookBack: PgUp, PgDn (with or without Shift), Shift+Home, Shift+End.
  enum class Kind : std::uint8_t { kNone, kKey, kBreak, kToggleFullscreen, kLookBack };
  Kind kind = Kind::kNone;
  platform::BiosKey key{};
  host_common::LookBackKey look_back = host_common::LookBackKey::kPageUp;
  friend bool operator==(const KeyAction&, const KeyAction&) = default;
};

// One key press (SDL key symbol and modifier state) as the BIOS would see it.
KeyAction MapKeyDown(SDL_Keycode symbol, std::uint16_t modifiers);

// The characters of UTF-8 text that code page 437 has, as ordinary keys, appended to `out`.
// Control characters and characters without a code page 437 form are left out.
void MapText(std::string_view utf8, std::vector<platform::BiosKey>& out);

// Key presses and text input in the order SDL delivers them.
class KeyTranslator {
 public:
  KeyAction KeyDown(SDL_Keycode symbol, std::uint16_t modifiers);
  void Text(std::string_view utf8, std::vector<platform::BiosKey>& out);

 private:
  bool drop_text_ = false;  // the last key press gave its key already
};

}  // namespace window
