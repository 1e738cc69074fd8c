#include "hosts/terminal/key_decoder.hpp"

#include "platform/cp437.hpp"

namespace terminal {
namespace {

using platform::BiosKey;
using platform::ExtendedKey;
using platform::OrdinaryKey;

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kCtrlC = 0x03;
constexpr std::uint8_t kCtrlZ = 0x1A;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kDelete = 0x7F;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kScanAltO = 24;

KeyEvent Key(BiosKey key) { return KeyEvent{KeyEvent::Kind::kKey, key}; }

KeyEvent LookBack(host_common::LookBackKey key) {
  return KeyEvent{KeyEvent::Kind::kLookBack, {}, key};
}

constexpr int kShiftModifier = 2;  // xterm's modifier parameter: 1 + the Shift bit

bool IsLetter(std::uint8_t byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

// The cursor keys' final byte (CSI or SS3) to their scan code; 0 for another byte.
std::uint8_t CursorScan(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'A':
      return platform::scan::kUp;
    case 'B':
      return platform::scan::kDown;
    case 'C':
      return platform::scan::kRight;
    case 'D':
      return platform::scan::kLeft;
    case 'P':
      return platform::scan::kF1;
    case 'Q':
      return platform::scan::kF2;
    default:
      return 0;
  }
}

}  // namespace

void KeyDecoder::Feed(std::span<const std::uint8_t> bytes, std::uint64_t now_micros,
                      std::vector<KeyEvent>& out) {
  for (const std::uint8_t byte : bytes) {
    Expire(now_micros, out);
    last_byte_micros_ = now_micros;
    Take(byte, out);
  }
}

void KeyDecoder::Expire(std::uint64_t now_micros, std::vector<KeyEvent>& out) {
  if (state_ == State::kGround || now_micros - last_byte_micros_ < kEscTimeoutMicros) return;
  if (state_ == State::kEscape) out.push_back(Key(OrdinaryKey(kEsc)));
  if (state_ == State::kSs3 && length_ == 0) out.push_back(Key(ExtendedKey(kScanAltO)));
  Reset();
}

std::optional<std::uint64_t> KeyDecoder::Deadline() const {
  if (state_ == State::kGround) return std::nullopt;
  return last_byte_micros_ + kEscTimeoutMicros;
}

void KeyDecoder::Take(std::uint8_t byte, std::vector<KeyEvent>& out) {
  switch (state_) {
    case State::kGround:
      Ground(byte, out);
      return;
    case State::kEscape:
      Escape(byte, out);
      return;
    case State::kCsi:
      Csi(byte, out);
      return;
    case State::kSs3:
      Ss3(byte, out);
      return;
    case State::kUtf8:
      Utf8(byte, out);
      return;
    case State::kApc:
      // Dropped up to its ST (Esc \); length_ notes an Esc just read.
      if (length_ == 1 && byte == '\\') {
        Reset();
      } else {
        length_ = byte == kEsc ? 1 : 0;
      }
      return;
    case State::kLinuxFunction:
      Reset();
      if (byte == 'A' || byte == 'B') {
        out.push_back(Key(ExtendedKey(byte == 'A' ? platform::scan::kF1 : platform::scan::kF2)));
      } else if (byte < 0x40 || byte > 0x7E) {
        Ground(byte, out);  // not a final byte: the sequence was broken off
      }
      return;
  }
}

void KeyDecoder::Ground(std::uint8_t byte, std::vector<KeyEvent>& out) {
  if (byte == kEsc) {
    state_ = State::kEscape;
  } else if (byte == kCtrlC) {
    out.push_back(KeyEvent{KeyEvent::Kind::kBreak, {}});
  } else if (byte == kCtrlZ) {
    out.push_back(KeyEvent{KeyEvent::Kind::kSuspend, {}});
  } else if (byte == kDelete || byte == kBackspace) {
    out.push_back(Key(OrdinaryKey(kBackspace)));
  } else if (byte == 0) {
    // Ctrl-Space: an ordinary key 0 would read as the start of an extended key.
  } else if (byte < 0x80) {
    out.push_back(Key(OrdinaryKey(byte)));
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    state_ = State::kUtf8;
    utf8_needed_ = byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
    utf8_value_ = byte & (byte < 0xE0 ? 0x1F : byte < 0xF0 ? 0x0F : 0x07);
  }
  // Other bytes at or above 0x80 can't start a character: dropped.
}

void KeyDecoder::Escape(std::uint8_t byte, std::vector<KeyEvent>& out) {
  if (byte == '[') {
    state_ = State::kCsi;
  } else if (byte == 'O') {
    state_ = State::kSs3;
  } else if (byte == '_') {
    state_ = State::kApc;  // a terminal's reply (kitty graphics), no key
  } else if (byte == kEsc) {
    out.push_back(Key(OrdinaryKey(kEsc)));  // Esc pressed twice: the first is a key
  } else if (IsLetter(byte)) {
    Reset();
    out.push_back(Key(ExtendedKey(platform::scan::OfLetter(static_cast<char>(byte)))));
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    // Alt with a character outside ASCII: the whole character is dropped.
    Reset();
    drop_character_ = true;
    Ground(byte, out);
  } else {
    // Alt with a digit, a sign or a control key: not a key of this keyboard. Ctrl-C and
    // Ctrl-Z still act.
    Reset();
    if (byte == kCtrlC || byte == kCtrlZ) Ground(byte, out);
  }
}

void KeyDecoder::Csi(std::uint8_t byte, std::vector<KeyEvent>& out) {
  if (length_ == 0 && !overflow_ && byte == '[') {
    state_ = State::kLinuxFunction;
  } else if (byte >= 0x20 && byte <= 0x3F) {
    Keep(byte);
  } else if (byte >= 0x40 && byte <= 0x7E) {
    DispatchCsi(byte, out);
    Reset();
  } else {
    // A control or a non-ASCII byte breaks the sequence off; it counts on its own.
    Reset();
    Ground(byte, out);
  }
}

void KeyDecoder::Ss3(std::uint8_t byte, std::vector<KeyEvent>& out) {
  if ((byte >= '0' && byte <= '9') || byte == ';') {
    Keep(byte);  // a modifier, as some terminals send it
  } else if (byte >= 0x40 && byte <= 0x7E) {
    const std::uint8_t scan = CursorScan(byte);
    if (scan != 0) {
      out.push_back(Key(ExtendedKey(scan)));
    } else if (byte == 'M') {
      out.push_back(Key(OrdinaryKey(kEnter)));  // keypad Enter in application mode
    }
    Reset();
  } else {
    Reset();
    Ground(byte, out);
  }
}

void KeyDecoder::Utf8(std::uint8_t byte, std::vector<KeyEvent>& out) {
  if ((byte & 0xC0) != 0x80) {
    Reset();
    Ground(byte, out);
    return;
  }
  utf8_value_ = (utf8_value_ << 6) | (byte & 0x3F);
  if (--utf8_needed_ > 0) return;
  const char32_t code_point = utf8_value_;
  const bool drop = drop_character_;
  Reset();
  if (drop || code_point < 0x80) return;
  // Only the characters above ASCII: a control picture such as U+263A would otherwise
  // type a control code.
  const std::optional<std::uint8_t> cp437 = platform::UnicodeToCp437(code_point);
  if (cp437 && *cp437 >= 0x80) out.push_back(Key(OrdinaryKey(*cp437)));
}

void KeyDecoder::DispatchCsi(std::uint8_t final_byte, std::vector<KeyEvent>& out) {
  if (overflow_) return;
  // Only digits and ';' belong to a key; a private marker (mouse reports, replies of the
  // terminal) or an intermediate byte makes the sequence one we don't know.
  int first = -1;   // missing
  int second = -1;  // the modifier, where given
  int* value = &first;
  for (std::size_t i = 0; i < length_; ++i) {
    const std::uint8_t byte = sequence_[i];
    if (byte == ';') {
      if (value == &second) return;  // more parameters than a key has
      value = &second;
      continue;
    }
    if (byte < '0' || byte > '9') return;
    *value = (*value < 0 ? 0 : *value) * 10 + (byte - '0');
    if (*value > 9999) return;
  }
  const std::uint8_t scan = CursorScan(final_byte);
  if (scan != 0 && (first < 0 || first == 1)) {
    out.push_back(Key(ExtendedKey(scan)));  // plain, or with a modifier (1;5A)
  } else if (final_byte == '~' && (first == 11 || first == 12)) {
    out.push_back(Key(ExtendedKey(first == 11 ? platform::scan::kF1 : platform::scan::kF2)));
  } else if (final_byte == '~' && (first == 5 || first == 6)) {
    out.push_back(LookBack(first == 5 ? host_common::LookBackKey::kPageUp
                                      : host_common::LookBackKey::kPageDown));
  } else if ((final_byte == 'H' || final_byte == 'F') && first == 1 && second == kShiftModifier) {
    out.push_back(LookBack(final_byte == 'H' ? host_common::LookBackKey::kTop
                                             : host_common::LookBackKey::kLive));
  }
}

void KeyDecoder::Keep(std::uint8_t byte) {
  if (length_ < kMaxSequence) {
    sequence_[length_++] = byte;
  } else {
    overflow_ = true;
  }
}

void KeyDecoder::Reset() {
  state_ = State::kGround;
  length_ = 0;
  overflow_ = false;
  drop_character_ = false;
  utf8_needed_ = 0;
  utf8_value_ = 0;
}

}  // namespace terminal
