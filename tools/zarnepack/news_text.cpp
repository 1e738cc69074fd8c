#include "tools/zarnepack/news_text.hpp"

#include <array>
#include <cstdint>
#include <cstdio>

#include "platform/cp437.hpp"

namespace zarnepack {
namespace {

constexpr std::uint8_t kPauseByte = 0xF7;
constexpr char32_t kByteOrderMark = 0xFEFF;

// One character decoded from UTF-8, or the failure at its first byte (length 0).
struct Utf8Character {
  char32_t code_point = 0;
  std::size_t length = 0;
};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
Utf8Character DecodeAt(std::string_view text, std::size_t at) {
  const auto lead = static_cast<std::uint8_t>(text[at]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t code_point = 0;
  char32_t smallest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1Fu;
    smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0Fu;
    smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07u;
    smallest = 0x10000;
  } else {
    return {};
  }
  if (text.size() - at < length) return {};
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<std::uint8_t>(text[at + k]);
    if ((next & 0xC0) != 0x80) return {};
    code_point = (code_point << 6) | (next & 0x3Fu);
  }
  const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
  if (code_point < smallest || code_point > 0x10FFFF || surrogate) return {};
  return {code_point, length};
}

std::string Hex(unsigned value, int digits) {
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "%0*X", digits, value);
  return text.data();
}

std::string Described(char32_t code_point) {
  std::string shown;
  // Control characters (C0, DEL and C1) are named by number only: printed, a terminal
  // would act on them.
  if (code_point >= 32 && !(code_point >= 0x7F && code_point <= 0x9F)) {
    shown = "\"";
    platform::AppendUtf8(shown, code_point);
    shown += "\" ";
  }
  return shown + "(U+" + Hex(static_cast<unsigned>(code_point), 4) + ")";
}

// Why a character can't stand in the news file, or empty when it can; `byte` is its code
// page 437 byte, if it has one.
std::string FaultOf(char32_t code_point, std::optional<std::uint8_t> byte) {
  if (code_point < 32 || code_point == 0x7F) {
    return Described(code_point) + " is a control character" +
           (code_point == '\t' ? " (a tab: write spaces)" : "") +
           "; the news line shows no control characters";
  }
  if (!byte) return Described(code_point) + " is not in code page 437";
  switch (*byte) {
    case 26:
      return Described(code_point) + " is the byte 26 in code page 437, which ends the news text";
    case 27:
      return Described(code_point) +
             " is the byte 27 in code page 437, the escape that starts "
             "a console sequence";
    case 7:
    case 8:
    case 9:
    case 10:
    case 13:
      return Described(code_point) + " is the byte " + std::to_string(*byte) +
             " in code page 437, which the console acts on instead of showing it";
    default:
      return {};
  }
}

struct StandIn {
  char32_t code_point;
  std::string_view text;
};

// Punctuation of typeset text (as a word processor writes it) and its plain form. The
// non-breaking space is code page 437's byte 255 too, but a plain space is what a news
// line means by it.
constexpr std::array<StandIn, 27> kStandIns = {{
    {U'\u00A0', " "},    {U'\u2002', " "},  {U'\u2003', " "},  {U'\u2009', " "},
    {U'\u200A', " "},    {U'\u202F', " "},  {U'\u2010', "-"},  {U'\u2011', "-"},
    {U'\u2012', "-"},    {U'\u2013', "-"},  {U'\u2014', "-"},  {U'\u2015', "-"},
    {U'\u2212', "-"},    {U'\u2018', "'"},  {U'\u2019', "'"},  {U'\u201A', "'"},
    {U'\u201B', "'"},    {U'\u2032', "'"},  {U'\u201C', "\""}, {U'\u201D', "\""},
    {U'\u201E', "\""},   {U'\u201F', "\""}, {U'\u2033', "\""}, {U'\u2026', "..."},
    {U'\u2022', "\xF9"}, {U'\u2039', "<"},  {U'\u203A', ">"},
}};

// How often each stand-in was written, and where first.
struct StandInUse {
  char32_t code_point = 0;
  std::size_t line = 0;
  std::size_t column = 0;
  std::size_t count = 0;
};

void NoteStandIn(std::vector<StandInUse>& uses, char32_t code_point, std::size_t line,
                 std::size_t column) {
  for (StandInUse& use : uses) {
    if (use.code_point == code_point) {
      ++use.count;
      return;
    }
  }
  uses.push_back({code_point, line, column, 1});
}

std::vector<NewsFault> StandInNotes(const std::vector<StandInUse>& uses) {
  std::vector<NewsFault> notes;
  for (const StandInUse& use : uses) {
    std::string shown;
    for (const char byte : StandInOf(use.code_point)) {
      platform::AppendUtf8(shown, platform::Cp437ToUnicode(static_cast<std::uint8_t>(byte)));
    }
    std::string message =
        Described(use.code_point) + " is not in code page 437: written as \"" + shown + "\"";
    if (use.count > 1) message += " (" + std::to_string(use.count) + " times)";
    notes.push_back({use.line, use.column, std::move(message)});
  }
  return notes;
}

}  // namespace

std::string_view StandInOf(char32_t code_point) {
  for (const StandIn& stand_in : kStandIns) {
    if (stand_in.code_point == code_point) return stand_in.text;
  }
  return {};
}

NewsText ConvertNews(std::string_view utf8, char32_t pause_character) {
  NewsText news;
  std::vector<StandInUse> stand_ins;
  std::size_t line = 1;
  std::size_t column = 1;
  bool in_line = false;
  const auto end_line = [&] {
    news.cp437 += "\r\n";
    ++news.lines;
    ++line;
    column = 1;
    in_line = false;
  };
  std::size_t at = 0;
  while (at < utf8.size()) {
    const Utf8Character character = DecodeAt(utf8, at);
    if (character.length == 0) {
      news.faults.push_back({line, column,
                             "byte 0x" + Hex(static_cast<std::uint8_t>(utf8[at]), 2) + " (offset " +
                                 std::to_string(at) + ") is not UTF-8; save the text as UTF-8"});
      return news;
    }
    at += character.length;
    const char32_t code_point = character.code_point;
    if (code_point == '\n' || code_point == '\r') {
      // CR LF and LF end a line as the writer meant; a lone CR too, since the viewer ends a
      // line at every CR.
      if (code_point == '\r' && at < utf8.size() && utf8[at] == '\n') ++at;
      end_line();
      continue;
    }
    if (code_point == kByteOrderMark && at == character.length) continue;
    in_line = true;
    if (code_point == pause_character || code_point == kDefaultPauseCharacter) {
      news.cp437 += static_cast<char>(kPauseByte);
      ++news.pauses;
      ++column;
      continue;
    }
    if (const std::string_view stand_in = StandInOf(code_point); !stand_in.empty()) {
      news.cp437 += stand_in;
      NoteStandIn(stand_ins, code_point, line, column);
      ++column;
      continue;
    }
    const std::optional<std::uint8_t> byte =
        code_point < 32 ? std::nullopt : platform::UnicodeToCp437(code_point);
    if (std::string fault = FaultOf(code_point, byte); !fault.empty()) {
      news.faults.push_back({line, column, std::move(fault)});
    } else {
      news.cp437 += static_cast<char>(*byte);
    }
    ++column;
  }
  if (in_line) end_line();
  news.stand_ins = StandInNotes(stand_ins);
  return news;
}

bool LooksLikeUtf8(std::string_view bytes) {
  bool multi_byte = false;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const Utf8Character character = DecodeAt(bytes, at);
    if (character.length == 0) return false;
    multi_byte = multi_byte || character.length > 1;
    at += character.length;
  }
  return multi_byte;
}

std::optional<char32_t> SingleCharacter(std::string_view utf8) {
  if (utf8.empty()) return std::nullopt;
  const Utf8Character character = DecodeAt(utf8, 0);
  if (character.length != utf8.size()) return std::nullopt;
  return character.code_point;
}

}  // namespace zarnepack
