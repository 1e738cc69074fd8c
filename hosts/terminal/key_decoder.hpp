#pragma once
// Terminal input to BIOS keys. The bytes that a terminal sends (xterm, tmux and screen,
// rxvt, the Linux console) are fed in as they are read, in pieces of any size; a sequence
// cut between two reads goes on with the next. A lone Esc is told from the start of a
// sequence by a short timeout: an Esc with nothing behind it for kEscTimeoutMicros is the
// Esc key. A sequence the decoder doesn't know is dropped whole, as is a string the
// terminal sends (Esc _ ... Esc \, a kitty graphics reply that came late); a string broken
// off ends with the Esc timeout.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "hosts/common/look_back.hpp"
#include "platform/keyboard.hpp"

namespace terminal {

struct KeyEvent {
  // kLookBack: PgUp and PgDn (any modifier: many terminals keep Shift+PgUp for their own
  // scroll-back), Shift+Home and Shift+End, which move the host's look-back view.
  enum class Kind : std::uint8_t { kKey, kBreak, kSuspend, kLookBack };
  Kind kind = Kind::kKey;
  platform::BiosKey key{};
  host_common::LookBackKey look_back = host_common::LookBackKey::kPageUp;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

class KeyDecoder {
 public:
  static constexpr std::uint64_t kEscTimeoutMicros = 25'000;
  // The longest sequence kept; a longer one is still read to its end and dropped.
  static constexpr std::size_t kMaxSequence = 32;

  // Decodes `bytes`, read at `now_micros`, appending the events to `out`.
  void Feed(std::span<const std::uint8_t> bytes, std::uint64_t now_micros,
            std::vector<KeyEvent>& out);
  // Ends what waits when the timeout has run out at `now_micros`: a lone Esc becomes the
  // Esc key, Esc O becomes Alt+O, anything else unfinished is dropped.
  void Expire(std::uint64_t now_micros, std::vector<KeyEvent>& out);
  // When Expire has something to do, if anything waits.
  std::optional<std::uint64_t> Deadline() const;

 private:
  enum class State : std::uint8_t {
    kGround,
    kEscape,         // Esc read
    kCsi,            // Esc [ and parameters
    kLinuxFunction,  // Esc [ [ (the Linux console's F1..F5)
    kSs3,            // Esc O
    kUtf8,           // a UTF-8 lead byte and some continuation bytes
    kApc,            // Esc _ (an application program command string) up to its ST
  };

  void Take(std::uint8_t byte, std::vector<KeyEvent>& out);
  void Ground(std::uint8_t byte, std::vector<KeyEvent>& out);
  void Escape(std::uint8_t byte, std::vector<KeyEvent>& out);
  void Csi(std::uint8_t byte, std::vector<KeyEvent>& out);
  void Ss3(std::uint8_t byte, std::vector<KeyEvent>& out);
  void Utf8(std::uint8_t byte, std::vector<KeyEvent>& out);
  void DispatchCsi(std::uint8_t final_byte, std::vector<KeyEvent>& out);
  void Keep(std::uint8_t byte);
  void Reset();

  State state_ = State::kGround;
  std::array<std::uint8_t, kMaxSequence> sequence_{};
  std::size_t length_ = 0;
  bool overflow_ = false;
  bool drop_character_ = false;  // the UTF-8 character being read came after an Esc
  int utf8_needed_ = 0;
  char32_t utf8_value_ = 0;
  std::uint64_t last_byte_micros_ = 0;
};

}  // namespace terminal
