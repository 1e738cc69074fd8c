#include "hosts/headless/key_script.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A key file opened for reading a piece at a time: regular files only, so that a device
// (/dev/zero), a pipe or a directory is refused at once instead of read without end or
// blocked on. Null with `error` set when the file can't be used.
std::unique_ptr<std::FILE, int (*)(std::FILE*)> OpenRegularFile(const std::string& path,
                                                                std::string& error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(nullptr, &std::fclose);
  // Non-blocking, so that opening a FIFO doesn't wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = "cannot read the key file '" + path + "'";
    return file;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    error = "the key file '" + path + "' is not a regular file";
    return file;
  }
  file.reset(::fdopen(fd, "rb"));
  if (!file) {
    ::close(fd);
    error = "cannot read the key file '" + path + "'";
  }
  return file;
}

}  // namespace

// The --keys text, or an @PATH file being read.
struct KeyScript::Source {
  std::string text;
  std::size_t at = 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{nullptr, &std::fclose};
  std::string path;  // of the file, for its read error

  // The next character, or EOF.
  int Get() {
    if (!file) return at < text.size() ? static_cast<unsigned char>(text[at++]) : EOF;
    return std::getc(file.get());
  }
};

KeyScript::KeyScript(std::string text) {
  sources_.push_back(std::make_unique<Source>());
  sources_.back()->text = std::move(text);
}

KeyScript::~KeyScript() = default;
KeyScript::KeyScript(KeyScript&&) noexcept = default;
KeyScript& KeyScript::operator=(KeyScript&&) noexcept = default;

std::optional<ScriptToken> KeyScript::Next() {
  while (ready_.empty() && error_.empty() && !sources_.empty()) {
    std::string token;
    if (!ReadWord(token)) {
      sources_.pop_back();
      if (sources_.empty() && pending_wait_ms_ > 0) Push(ScriptToken{TokenKind::kEnd, {}, 0});
      continue;
    }
    ParseToken(token);
  }
  if (!error_.empty() || ready_.empty()) return std::nullopt;
  const ScriptToken token = ready_.front();
  ready_.pop_front();
  return token;
}

bool KeyScript::ReadWord(std::string& word) {
  Source& source = *sources_.back();
  int c = source.Get();
  while (c != EOF && IsSpace(static_cast<char>(c))) c = source.Get();
  while (c != EOF && !IsSpace(static_cast<char>(c))) {
    if (word.size() == kMaxTokenBytes) {
      Fail("a key script token longer than " + std::to_string(kMaxTokenBytes) +
           " characters, starting '" + word.substr(0, 20) + "'");
      return true;
    }
    word.push_back(static_cast<char>(c));
    c = source.Get();
  }
  if (source.file && std::ferror(source.file.get())) {
    Fail("cannot read the key file '" + source.path + "'");
    return true;
  }
  return !word.empty();
}

void KeyScript::Fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
  ready_.clear();
}

void KeyScript::Push(ScriptToken token) {
  token.extra_wait_ms = pending_wait_ms_;
  pending_wait_ms_ = 0;
  ready_.push_back(token);
}

void KeyScript::PushKey(BiosKey key) { Push(ScriptToken{TokenKind::kKey, key, 0}); }

void KeyScript::ParseToken(std::string_view token) {
  if (!error_.empty()) return;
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
  if (token.size() >= 2 && token.front() == '@') return OpenKeyFile(std::string(token.substr(1)));
  Fail("unknown key script token '" + std::string(token) + "'");
}

void KeyScript::ParseCode(std::string_view token, std::string_view digits, bool extended) {
  const auto code = ParseNumber(digits, 255);
  if (!code) return Fail("key script token '" + std::string(token) + "': a code 0..255 is needed");
  const auto byte = static_cast<std::uint8_t>(*code);
  PushKey(extended ? ExtendedKey(byte) : OrdinaryKey(byte));
}

void KeyScript::ParseWait(std::string_view token) {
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

void KeyScript::ParseQuoted(std::string_view token) {
  const auto bytes = platform::Utf8ToCp437(token.substr(1, token.size() - 2));
  if (!bytes) {
    return Fail("key script token " + std::string(token) +
                ": a character with no code page 437 form");
  }
  for (const char c : *bytes) PushKey(OrdinaryKey(static_cast<std::uint8_t>(c)));
}

void KeyScript::OpenKeyFile(std::string path) {
  // The --keys text is the first source; each open key file adds one.
  if (static_cast<int>(sources_.size()) > kMaxKeyFileDepth) {
    return Fail("key file '" + path + "': key files nested too deep");
  }
  std::string error;
  auto file = OpenRegularFile(path, error);
  if (!file) return Fail(std::move(error));
  auto source = std::make_unique<Source>();
  source->file = std::move(file);
  source->path = std::move(path);
  sources_.push_back(std::move(source));
}

std::string CheckKeyScript(std::string_view script) {
  KeyScript reader{std::string(script)};
  while (reader.Next()) {
  }
  return reader.Error();
}

ParsedScript ParseKeyScript(std::string_view script) {
  KeyScript reader{std::string(script)};
  ParsedScript parsed;
  while (const auto token = reader.Next()) parsed.tokens.push_back(*token);
  parsed.error = reader.Error();
  if (!parsed.error.empty()) parsed.tokens.clear();
  return parsed;
}

}  // namespace headless
