#pragma once
// The headless host's key script: tokens separated by white space, read from the --keys
// text or, for a token @PATH, from a regular file. The script is read as it is used, a
// token at a time, so that a script of any length takes the same little memory.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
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

// The longest token accepted, in bytes (a quoted text is one token).
inline constexpr std::size_t kMaxTokenBytes = 4096;

// A script read as it is used. A quoted text becomes one key token per character (each
// character typed with its own gap, as a typist would); a trailing wait: becomes a kEnd
// token. An @PATH file is opened when its token is reached; one that is not a regular
// file is an error.
class KeyScript {
 public:
  explicit KeyScript(std::string text);
  ~KeyScript();
  KeyScript(KeyScript&&) noexcept;
  KeyScript& operator=(KeyScript&&) noexcept;

  // The next token; nullopt when the script is used up or a bad token stopped it.
  std::optional<ScriptToken> Next();
  // Empty while the script is good; else names the bad token or file.
  const std::string& Error() const { return error_; }

 private:
  struct Source;
  // The next word of the innermost source into `word`; false at its end.
  bool ReadWord(std::string& word);
  void Fail(std::string message);
  void Push(ScriptToken token);
  void PushKey(platform::BiosKey key);
  void ParseToken(std::string_view token);
  void ParseCode(std::string_view token, std::string_view digits, bool extended);
  void ParseWait(std::string_view token);
  void ParseQuoted(std::string_view token);
  void OpenKeyFile(std::string path);

  std::vector<std::unique_ptr<Source>> sources_;  // the --keys text, then the open files
  std::deque<ScriptToken> ready_;                 // at most one token's worth
  std::uint64_t pending_wait_ms_ = 0;
  std::string error_;
};

// Reads the whole script once, without keeping it: its first error, or empty.
std::string CheckKeyScript(std::string_view script);
// The whole script's tokens at once (for tests and small scripts).
ParsedScript ParseKeyScript(std::string_view script);

// The longest wait: accepted, in ms (about eleven days); larger values are an error.
inline constexpr std::uint64_t kMaxWaitMs = 1'000'000'000;
// How deep @PATH files may name further @PATH files.
inline constexpr int kMaxKeyFileDepth = 8;

}  // namespace headless
