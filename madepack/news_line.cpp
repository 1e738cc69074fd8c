#include "madepack/news_line.hpp"

#include "platform/cp437.hpp"

namespace madepack {
namespace {

constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kEndOfText = 26;
// Four pause bytes stand between the parts, as the packs' own news lines have them.
constexpr std::string_view kPause = "\xF7\xF7\xF7\xF7";
constexpr std::size_t kPackNameWidth = 64;

bool IsControl(char c) {
  const auto byte = static_cast<std::uint8_t>(c);
  return byte < 32 || byte == 127;
}

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsUpper(std::string_view name, std::string_view upper) {
  if (name.size() != upper.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (UpperAscii(name[i]) != upper[i]) return false;
  }
  return true;
}

bool EndsWithUpper(std::string_view name, std::string_view upper) {
  return name.size() >= upper.size() && EqualsUpper(name.substr(name.size() - upper.size()), upper);
}

// The length of the UTF-8 sequence that `lead` starts (1 for a stray byte).
std::size_t SequenceLength(std::uint8_t lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

// The pack's name in code page 437, a character at a time: one without a form, or a
// control character, as '?'.
std::string PackNameText(std::string_view utf8) {
  std::string text;
  for (std::size_t at = 0; at < utf8.size() && text.size() < kPackNameWidth;) {
    const std::size_t length =
        std::min(SequenceLength(static_cast<std::uint8_t>(utf8[at])), utf8.size() - at);
    const std::optional<std::string> cp437 = platform::Utf8ToCp437(utf8.substr(at, length));
    const bool shown = cp437 && cp437->size() == 1 && !IsControl(cp437->front());
    text += shown ? cp437->front() : '?';
    at += length;
  }
  return text;
}

}  // namespace

std::optional<std::size_t> DescriptionFileOf(std::span<const std::string> names) {
  for (const std::string_view wanted : {"FILE_ID.DIZ", "FILE_ID.ANS"}) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (EqualsUpper(names[i], wanted)) return i;
    }
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (EndsWithUpper(names[i], ".NFO") || EndsWithUpper(names[i], ".DIZ")) return i;
  }
  return std::nullopt;
}

std::string DescriptionLine(std::span<const std::uint8_t> text) {
  std::string line;
  bool space_due = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint8_t byte = text[i];
    if (byte == kEndOfText) break;
    if (byte == kEscape) {
      // ESC '[' parameters and one final byte, or ESC and one byte.
      if (i + 1 < text.size() && text[i + 1] == '[') {
        i += 2;
        while (i < text.size() && (text[i] < 0x40 || text[i] > 0x7E)) ++i;
      } else {
        ++i;
      }
      continue;
    }
    if (byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n') {
      space_due = !line.empty();
      continue;
    }
    if (byte < 32 || byte == 127) continue;
    if (space_due) line += ' ';
    space_due = false;
    line += static_cast<char>(byte);
  }
  return line;
}

std::string MadePackNews(std::string_view pack_name, std::size_t pieces,
                         std::string_view description) {
  std::string news = PackNameText(pack_name);
  news += " ";
  news += kPause;
  if (pieces == 0) {
    news += " no art was found here: no file of the pack is ANSi, ASCii or another text art ";
  } else {
    news += " " + std::to_string(pieces) + (pieces == 1 ? " piece" : " pieces") +
            " of art as found, seen as a pack of its own ";
  }
  news += kPause;
  if (!description.empty()) {
    news += " ";
    news += description;
    news += " ";
    news += kPause;
  }
  news += "\r\n";
  return news;
}

}  // namespace madepack
