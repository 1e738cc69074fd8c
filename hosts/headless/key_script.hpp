#pragma once
// The headless host's key script: tokens separated by white space, read from the --keys
// text or, for a token @PATH, from a file.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/look_back.hpp"
#include "platform/keyboard.hpp"

namespace headless {

enum class TokenKind : std::uint8_t {
  kKey,        // puts `key` into the keyboard buffer
  kCtrlBreak,  // notes a Ctrl-Break
  kSnap,       // writes one dump of the machine state
  kEnd,        // a trailing wait: the script is used up when it is taken
  kLookBack,   // moves the host's look-back view (`look_back`)
};

struct ScriptToken {
  TokenKind kind = TokenKind::kKey;
  platform::BiosKey key{};
  // The wait: tokens in front of this one add to its typing gap.
  std::uint64_t extra_wait_ms = 0;
  host_common::LookBackKey look_back = host_common::LookBackKey::kPageUp;
  friend bool operator==(const ScriptToken&, const ScriptToken&) = default;
};

struct ParsedScript {
  std::vector<ScriptToken> tokens;
  std::string error;  // empty when the script is good; else names the bad token
};

// Parses a script. A quoted text becomes one key token per character (each character
// typed with its own gap, as a typist would); a trailing wait: becomes a kEnd token.
ParsedScript ParseKeyScript(std::string_view script);

// The longest wait: accepted, in ms (about eleven days); larger values are an error.
inline constexpr std::uint64_t kMaxWaitMs = 1'000'000'000;
// How deep @PATH files may name further @PATH files.
inline constexpr int kMaxKeyFileDepth = 8;

}  // namespace headless
