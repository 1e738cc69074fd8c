#include "hosts/window/key_map.hpp"

#include <array>
#include <optional>
#include <string>

#include "platform/cp437.hpp"

namespace window {
namespace {

using platform::BiosKey;
using platform::ExtendedKey;
using platform::OrdinaryKey;

KeyAction Key(BiosKey key) { return KeyAction{KeyAction::Kind::kKey, key}; }

KeyAction LookBack(host_common::LookBackKey key) {
  return KeyAction{KeyAction::Kind::kLookBack, {}, key};
}

// The look-back keys: PgUp and PgDn with any modifier, Home and End with Shift.
std::optional<host_common::LookBackKey> LookBackOf(SDL_Keycode symbol, bool shift) {
  switch (symbol) {
    case SDLK_PAGEUP:
      return host_common::LookBackKey::kPageUp;
    case SDLK_PAGEDOWN:
      return host_common::LookBackKey::kPageDown;
    case SDLK_HOME:
      return shift ? std::optional(host_common::LookBackKey::kTop) : std::nullopt;
    case SDLK_END:
      return shift ? std::optional(host_common::LookBackKey::kLive) : std::nullopt;
    default:
      return std::nullopt;
  }
}

bool IsLetter(SDL_Keycode symbol) { return symbol >= SDLK_a && symbol <= SDLK_z; }

std::optional<std::uint8_t> CursorScan(SDL_Keycode symbol, bool num_lock) {
  switch (symbol) {
    case SDLK_UP:
      return platform::scan::kUp;
    case SDLK_DOWN:
      return platform::scan::kDown;
    case SDLK_LEFT:
      return platform::scan::kLeft;
    case SDLK_RIGHT:
      return platform::scan::kRight;
    case SDLK_F1:
      return platform::scan::kF1;
    case SDLK_F2:
      return platform::scan::kF2;
    default:
      break;
  }
  // Without Num Lock the keypad's 8, 2, 4 and 6 are the cursor keys.
  if (num_lock) return std::nullopt;
  switch (symbol) {
    case SDLK_KP_8:
      return platform::scan::kUp;
    case SDLK_KP_2:
      return platform::scan::kDown;
    case SDLK_KP_4:
      return platform::scan::kLeft;
    case SDLK_KP_6:
      return platform::scan::kRight;
    default:
      return std::nullopt;
  }
}

// The length of the UTF-8 character that starts with `lead`; 0 for a byte that starts none.
std::size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether `rest` starts with `count` continuation bytes.
bool Continues(std::string_view rest, std::size_t count) {
  if (rest.size() < count) return false;
  for (std::size_t k = 0; k < count; ++k) {
    if ((static_cast<unsigned char>(rest[k]) & 0xC0) != 0x80) return false;
  }
  return true;
}

}  // namespace

KeyAction MapKeyDown(SDL_Keycode symbol, std::uint16_t modifiers) {
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool alt = (modifiers & KMOD_ALT) != 0;
  // The right Alt is AltGr on many layouts, where it types characters: only the left one
  // makes Alt with a letter.
  const bool left_alt = (modifiers & KMOD_LALT) != 0;
  const bool enter = symbol == SDLK_RETURN || symbol == SDLK_KP_ENTER;
  if (ctrl && (symbol == SDLK_c || symbol == SDLK_PAUSE)) return {KeyAction::Kind::kBreak, {}};
  if (alt && !ctrl && enter) return {KeyAction::Kind::kToggleFullscreen, {}};
  if (const auto look = LookBackOf(symbol, (modifiers & KMOD_SHIFT) != 0)) return LookBack(*look);
  if (const auto scan = CursorScan(symbol, (modifiers & KMOD_NUM) != 0)) {
    return Key(ExtendedKey(*scan));
  }
  if (IsLetter(symbol) && (ctrl || left_alt)) {
    const auto index = static_cast<std::size_t>(symbol - SDLK_a);
    // Ctrl with a letter is its control code, Alt with a letter 0 and its scan code.
    if (ctrl) return Key(OrdinaryKey(static_cast<std::uint8_t>(index + 1)));
    return Key(ExtendedKey(platform::scan::OfLetter(static_cast<char>('a' + index))));
  }
  switch (symbol) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key(OrdinaryKey(13));
    case SDLK_ESCAPE:
      return Key(OrdinaryKey(27));
    case SDLK_BACKSPACE:
      return Key(OrdinaryKey(8));
    case SDLK_TAB:
      return Key(OrdinaryKey(9));
    case SDLK_SPACE:
      if (ctrl || alt) break;  // not a key of the BIOS
      return Key(OrdinaryKey(32));
    default:
      break;
  }
  return {};
}

void MapText(std::string_view utf8, std::vector<BiosKey>& out) {
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = Utf8Length(lead);
    if (length == 0 || !Continues(utf8.substr(i + 1), length - 1)) {
      ++i;  // a broken character: its lead is passed over, the next byte starts afresh
      continue;
    }
    if (length == 1) {
      if (lead >= 0x20 && lead < 0x7F) out.push_back(OrdinaryKey(lead));
    } else if (const auto cp437 = platform::Utf8ToCp437(utf8.substr(i, length))) {
      // Only characters above ASCII: a control picture such as U+263A would otherwise
      // type a control code.
      const auto byte = static_cast<std::uint8_t>((*cp437)[0]);
      if (cp437->size() == 1 && byte >= 0x80) out.push_back(OrdinaryKey(byte));
    }
    i += length;
  }
}

KeyAction KeyTranslator::KeyDown(SDL_Keycode symbol, std::uint16_t modifiers) {
  const KeyAction action = MapKeyDown(symbol, modifiers);
  drop_text_ = action.kind != KeyAction::Kind::kNone;
  return action;
}

void KeyTranslator::Text(std::string_view utf8, std::vector<BiosKey>& out) {
  if (drop_text_) {
    drop_text_ = false;
    return;
  }
  MapText(utf8, out);
}

}  // namespace window
