#include "hosts/headless/key_script.hpp"

#include <array>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/cp437.hpp"

namespace headless {
namespace {

using platform::BiosKey;
using platform::ExtendedKey;
using platform::OrdinaryKey;

struct NamedKey {
  std::string_view name;
  BiosKey key;
};

constexpr std::array<NamedKey, 12> kNamedKeys = {{
    {"up", ExtendedKey(platform::scan::kUp)},
    {"down", ExtendedKey(platform::scan::kDown)},
    {"left", ExtendedKey(platform::scan::kLeft)},
    {"right", ExtendedKey(platform::scan::kRight)},
    {"f1", ExtendedKey(platform::scan::kF1)},
    {"f2", ExtendedKey(platform::scan::kF2)},
    {"enter", OrdinaryKey(13)},
    {"esc", OrdinaryKey(27)},
    {"space", OrdinaryKey(32)},
    {"backspace", OrdinaryKey(8)},
    {"tab", OrdinaryKey(9)},
    {"alt-d", ExtendedKey(platform::scan::kAltD)},
}};

struct NamedLookBack {
  std::string_view name;
  host_common::LookBackKey key;
};

constexpr std::array<NamedLookBack, 4> kLookBackKeys = {{
    {"pgup", host_common::LookBackKey::kPageUp},
    {"pgdn", host_common::LookBackKey::kPageDown},
    {"shift-home", host_common::LookBackKey::kTop},
    {"shift-end", host_common::LookBackKey::kLive},
}};

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A decimal number of digits only, at most `max`.
std::optional<std::uint64_t> ParseNumber(std::string_view digits, std::uint64_t max) {
  if (digits.empty() || digits.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc{} || end != digits.data() + digits.size() || value > max) return std::nullopt;
  return value;
}

// The whole content of a host file; nullopt when it can't be opened or read (a directory
// fails at the read).
std::optional<std::string> ReadWholeFile(const std::string& path) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             &std::fclose);
  if (!file) return std::nullopt;
  std::string text;
  std::array<char, 4096> buffer{};
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
    text.append(buffer.data(), got);
    if (got < buffer.size()) break;
  }
  if (std::ferror(file.get())) return std::nullopt;
  return text;
}

class Parser {
 public:
  ParsedScript Finish() {
    if (result_.error.empty() && pending_wait_ms_ > 0) {
      Push(ScriptToken{TokenKind::kEnd, {}, 0});
    }
    if (!result_.error.empty()) result_.tokens.clear();
    return std::move(result_);
  }

  void ParseText(std::string_view text, int depth) {
    std::size_t i = 0;
    while (i < text.size() && result_.error.empty()) {
      while (i < text.size() && IsSpace(text[i])) ++i;
      const std::size_t start = i;
      while (i < text.size() && !IsSpace(text[i])) ++i;
      if (i > start) ParseToken(text.substr(start, i - start), depth);
    }
  }

 private:
  void Fail(std::string message) {
    if (result_.error.empty()) result_.error = std::move(message);
  }

  void Push(ScriptToken token) {
    token.extra_wait_ms = pending_wait_ms_;
    pending_wait_ms_ = 0;
    result_.tokens.push_back(token);
  }

  void PushKey(BiosKey key) { Push(ScriptToken{TokenKind::kKey, key, 0}); }

  void ParseToken(std::string_view token, int depth) {
    for (const NamedKey& named : kNamedKeys) {
      if (token == named.name) return PushKey(named.key);
    }
    for (const NamedLookBack& named : kLookBackKeys) {
      if (token == named.name) return Push(ScriptToken{TokenKind::kLookBack, {}, 0, named.key});
    }
    if (token == "ctrl-break") return Push(ScriptToken{TokenKind::kCtrlBreak, {}, 0});
    if (token == "snap") return Push(ScriptToken{TokenKind::kSnap, {}, 0});
    if (token.starts_with("key:")) return ParseCode(token, token.substr(4), false);
    if (token.starts_with("ext:")) return ParseCode(token, token.substr(4), true);
    if (token.starts_with("wait:")) return ParseWait(token);
    if (token.size() >= 2 && token.front() == '"' && token.back() == '"') {
      return ParseQuoted(token);
    }
    if (token.size() >= 2 && token.front() == '@') return ReadKeyFile(token.substr(1), depth);
    Fail("unknown key script token '" + std::string(token) + "'");
  }

  void ParseCode(std::string_view token, std::string_view digits, bool extended) {
    const auto code = ParseNumber(digits, 255);
    if (!code) {
      return Fail("key script token '" + std::string(token) + "': a code 0..255 is needed");
    }
    const auto byte = static_cast<std::uint8_t>(*code);
    PushKey(extended ? ExtendedKey(byte) : OrdinaryKey(byte));
  }

  void ParseWait(std::string_view token) {
    const auto ms = ParseNumber(token.substr(5), kMaxWaitMs);
    if (!ms) {
      return Fail("key script token '" + std::string(token) + "': a wait of 0.." +
                  std::to_string(kMaxWaitMs) + " ms is needed");
    }
    pending_wait_ms_ += *ms;
    if (pending_wait_ms_ > kMaxWaitMs) {
      Fail("key script token '" + std::string(token) + "': the waits add up to more than " +
           std::to_string(kMaxWaitMs) + " ms");
    }
  }

  void ParseQuoted(std::string_view token) {
    const auto bytes = platform::Utf8ToCp437(token.substr(1, token.size() - 2));
    if (!bytes) {
      return Fail("key script token " + std::string(token) +
                  ": a character with no code page 437 form");
    }
    for (const char c : *bytes) PushKey(OrdinaryKey(static_cast<std::uint8_t>(c)));
  }

  void ReadKeyFile(std::string_view path, int depth) {
    if (depth >= kMaxKeyFileDepth) {
      return Fail("key file '" + std::string(path) + "': key files nested too deep");
    }
    const auto text = ReadWholeFile(std::string(path));
    if (!text) return Fail("cannot read the key file '" + std::string(path) + "'");
    ParseText(*text, depth + 1);
  }

  ParsedScript result_;
  std::uint64_t pending_wait_ms_ = 0;
};

}  // namespace

ParsedScript ParseKeyScript(std::string_view script) {
  Parser parser;
  parser.ParseText(script, 0);
  return parser.Finish();
}

}  // namespace headless
