#pragma once
// Code page 437 as Unicode: the standard graphic set, with the control codes 1..31 and 127
// shown as their glyphs (1 is U+263A, 127 is U+2302). Byte 0 is U+0000 here; hosts and
// dumps that show a screen put a space for 0 and 255.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

char32_t Cp437ToUnicode(std::uint8_t byte);
// The code page 437 byte of a code point, if it has one (graphic forms included).
std::optional<std::uint8_t> UnicodeToCp437(char32_t code_point);

// UTF-8 encoding of one code point, appended.
void AppendUtf8(std::string& out, char32_t code_point);
// Code page 437 bytes to UTF-8.
std::string Cp437ToUtf8(std::string_view cp437);
// UTF-8 to code page 437 bytes; nullopt if a character has no code page 437 form or the
// text is not valid UTF-8.
std::optional<std::string> Utf8ToCp437(std::string_view utf8);

}  // namespace platform
