#include "tools/zarnepack/artist_field.hpp"

#include <cstdint>
#include <optional>

#include "packdata/artist_names.hpp"
#include "packdata/info_record.hpp"
#include "platform/cp437.hpp"
#include "tools/zarnepack/tool_machine.hpp"

namespace zarnepack {
namespace {

constexpr char kEscape = '\x1B';
constexpr std::size_t kArtistCapacity = decltype(packdata::InfoRecord::Artist)::kCapacity;
constexpr std::string_view kColourReset = "\x1B[0m";

// The built-in artist that a field names: "2", "Pale Orbit" or "Pale Orbit (2)".
std::optional<int> BuiltInNumber(std::string_view field) {
  for (int number = 1; number <= packdata::kArtistCount; ++number) {
    const std::string plain(packdata::ArtistPlainName(number));
    const std::string digit = std::to_string(number);
    if (field == digit || field == plain || field == plain + " (" + digit + ")") return number;
  }
  return std::nullopt;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte that a backslash escape at the front of `text` stands for, and its length.
std::optional<std::pair<char, std::size_t>> Escaped(std::string_view text) {
  if (text.size() >= 2 && text[1] == 'e') return std::pair{kEscape, std::size_t{2}};
  if (text.size() >= 2 && text[1] == '\\') return std::pair{'\\', std::size_t{2}};
  if (text.size() >= 4 && text[1] == 'x' && HexDigit(text[2]) >= 0 && HexDigit(text[3]) >= 0) {
    return std::pair{static_cast<char>(HexDigit(text[2]) * 16 + HexDigit(text[3])), std::size_t{4}};
  }
  return std::nullopt;
}

// The field's UTF-8 text in code page 437, its escapes and raw ESC characters as bytes.
std::string Cp437OfField(std::string_view field) {
  std::string stored;
  std::size_t run_start = 0;
  const auto flush_run = [&](std::size_t end) {
    const std::optional<std::string> run =
        platform::Utf8ToCp437(field.substr(run_start, end - run_start));
    if (!run) throw ToolError("the artist has a character outside code page 437");
    stored += *run;
  };
  for (std::size_t i = 0; i < field.size();) {
    std::optional<std::pair<char, std::size_t>> escaped;
    if (field[i] == '\\') escaped = Escaped(field.substr(i));
    if (field[i] == kEscape) escaped = std::pair{kEscape, std::size_t{1}};
    if (!escaped) {
      ++i;
      continue;
    }
    flush_run(i);
    stored += escaped->first;
    i += escaped->second;
    run_start = i;
  }
  flush_run(field.size());
  return stored;
}

// The length of the colour sequence (ESC '[' digits and ';' then 'm') at `at`, or 0.
std::size_t ColourSequenceAt(std::string_view text, std::size_t at) {
  if (at + 1 >= text.size() || text[at] != kEscape || text[at + 1] != '[') return 0;
  std::size_t end = at + 2;
  while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == ';')) {
    ++end;
  }
  return end < text.size() && text[end] == 'm' ? end + 1 - at : 0;
}

// Colour sequences are all the field may carry besides its letters: any other escape or
// control byte would move the cursor or act on the console where the panel draws.
bool RequireOnlyColourCodes(std::string_view stored) {
  bool coloured = false;
  for (std::size_t i = 0; i < stored.size();) {
    if (stored[i] == kEscape) {
      const std::size_t length = ColourSequenceAt(stored, i);
      if (length == 0) {
        throw ToolError(
            "the artist holds an escape sequence that is no colour code; only "
            "colour codes such as \\e[1;35m fit there");
      }
      coloured = true;
      i += length;
      continue;
    }
    if (static_cast<std::uint8_t>(stored[i]) < 32) {
      throw ToolError("the artist has a character that is a control byte in the pack");
    }
    ++i;
  }
  return coloured;
}

bool EndsInReset(std::string_view stored) {
  return stored.ends_with(kColourReset) || stored.ends_with("\x1B[m");
}

}  // namespace

std::string StoredArtist(std::string_view field) {
  if (field.empty()) throw ToolError("the artist is empty; give 1, 2, 3 or a name");
  if (const std::optional<int> number = BuiltInNumber(field)) {
    return std::string(packdata::ArtistName(*number));
  }
  // A number is taken for a built-in's number mistyped, not for a name.
  if (field.find_first_not_of("0123456789") == std::string_view::npos) {
    throw ToolError(
        "the artist must be 1 (Kestrel), 2 (Pale Orbit), 3 (Ninefold) or a name, "
        "not the number " +
        std::string(field));
  }
  std::string stored = Cp437OfField(field);
  if (RequireOnlyColourCodes(stored) && !EndsInReset(stored)) stored += kColourReset;
  if (stored.size() > kArtistCapacity) {
    throw ToolError("the artist has " + std::to_string(stored.size()) +
                    " characters with its colour codes; at most " +
                    std::to_string(kArtistCapacity) + " fit");
  }
  return stored;
}

std::string ArtistSourceField(std::string_view stored) {
  const int number = packdata::ArtistNumberOf(stored);
  if (number != 0) {
    return std::string(packdata::ArtistPlainName(number)) + " (" + std::to_string(number) + ")";
  }
  // Backslashes doubled piece by piece, so that none reads back as the start of an escape.
  std::string field;
  std::size_t start = 0;
  for (std::size_t slash = stored.find('\\'); slash != std::string_view::npos;
       slash = stored.find('\\', start)) {
    field += Printable(stored.substr(start, slash - start)) + "\\\\";
    start = slash + 1;
  }
  return field + Printable(stored.substr(start));
}

}  // namespace zarnepack
