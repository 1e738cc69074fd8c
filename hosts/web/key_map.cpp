#include "hosts/web/key_map.hpp"

#include <array>
#include <optional>

#include "platform/cp437.hpp"

namespace web {
namespace {

using platform::ExtendedKey;
using platform::OrdinaryKey;

KeyAction Key(platform::BiosKey key) { return KeyAction{KeyAction::Kind::kKey, key}; }

KeyAction LookBack(host_common::LookBackKey key) {
  return KeyAction{KeyAction::Kind::kLookBack, {}, key};
}

// The look-back keys, as the window host has them; with Ctrl or Alt they are the
// browser's (Ctrl+PgUp changes the tab).
std::optional<host_common::LookBackKey> LookBackOf(const DomKey& event) {
  if (event.ctrl || event.alt) return std::nullopt;
  if (event.key == "PageUp") return host_common::LookBackKey::kPageUp;
  if (event.key == "PageDown") return host_common::LookBackKey::kPageDown;
  if (event.shift && event.key == "Home") return host_common::LookBackKey::kTop;
  if (event.shift && event.key == "End") return host_common::LookBackKey::kLive;
  return std::nullopt;
}

struct NamedKey {
  std::string_view name;
  platform::BiosKey key;
};

// The keys that type no text, by their DOM names; the keypad's arrows come as "ArrowUp"
// too when Num Lock is off.
constexpr std::array kNamedKeys{
    NamedKey{"ArrowUp", ExtendedKey(platform::scan::kUp)},
    NamedKey{"ArrowDown", ExtendedKey(platform::scan::kDown)},
    NamedKey{"ArrowLeft", ExtendedKey(platform::scan::kLeft)},
    NamedKey{"ArrowRight", ExtendedKey(platform::scan::kRight)},
    NamedKey{"F1", ExtendedKey(platform::scan::kF1)},
    NamedKey{"F2", ExtendedKey(platform::scan::kF2)},
    NamedKey{"Enter", OrdinaryKey(13)},
    NamedKey{"Escape", OrdinaryKey(27)},
    NamedKey{"Backspace", OrdinaryKey(8)},
    NamedKey{"Tab", OrdinaryKey(9)},
};

// The letter a physical key stands for ("KeyD" is d), whatever the layout types with it.
std::optional<char> LetterOfCode(std::string_view code) {
  if (code.size() != 4 || code.substr(0, 3) != "Key") return std::nullopt;
  const char letter = code[3];
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  return static_cast<char>(letter - 'A' + 'a');
}

// The code page 437 byte of a key's text: printable ASCII, or a character above ASCII
// that code page 437 has (so a control picture such as U+263A types no control code).
std::optional<std::uint8_t> TextByte(std::string_view text) {
  if (text.size() == 1) {
    const auto byte = static_cast<unsigned char>(text[0]);
    if (byte >= 0x20 && byte < 0x7F) return byte;
    return std::nullopt;
  }
  const auto cp437 = platform::Utf8ToCp437(text);
  if (!cp437 || cp437->size() != 1) return std::nullopt;
  const auto byte = static_cast<std::uint8_t>((*cp437)[0]);
  if (byte < 0x80) return std::nullopt;
  return byte;
}

}  // namespace

KeyAction MapDomKey(const DomKey& event) {
  const std::optional<char> letter = LetterOfCode(event.code);
  if (event.ctrl && (letter == 'c' || event.key == "Pause" || event.key == "Cancel")) {
    return {KeyAction::Kind::kBreak, {}};
  }
  for (const NamedKey& named : kNamedKeys) {
    if (event.key == named.name) return Key(named.key);
  }
  if (const auto look = LookBackOf(event)) return LookBack(*look);
  if (letter && (event.ctrl || event.alt)) {
    // Ctrl with a letter is its control code, Alt with a letter 0 and its scan code.
    if (event.ctrl) return Key(OrdinaryKey(static_cast<std::uint8_t>(*letter - 'a' + 1)));
    return Key(ExtendedKey(platform::scan::OfLetter(*letter)));
  }
  if (event.ctrl || event.alt) return {};  // the browser's own shortcuts stay its own
  if (const auto byte = TextByte(event.key)) return Key(OrdinaryKey(*byte));
  return {};
}

}  // namespace web
