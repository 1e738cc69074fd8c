#pragma once
// The news text as a pack maker writes it (UTF-8, LF or CR LF line ends) and as the
// scroller reads it (code page 437, CR LF, the byte 0xF7 as a pause).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarnepack {

// The character that stands for the pause byte 0xF7 unless another is chosen; it is the
// byte's own character in code page 437.
inline constexpr char32_t kDefaultPauseCharacter = U'\u2248';  // ≈

// A place in the source text that can't go into the news file; line and column count
// from 1, the column in characters.
struct NewsFault {
  std::size_t line = 0;
  std::size_t column = 0;
  std::string message;
};

struct NewsText {
  std::string cp437;  // the plain news file; meaningful only without faults
  std::vector<NewsFault> faults;
  // The characters written as a look-alike (StandInOf), each once, at its first place.
  std::vector<NewsFault> stand_ins;
  std::size_t lines = 0;
  std::size_t pauses = 0;
};

// Converts a UTF-8 text to the plain news file: every line ended by CR LF (a last line
// without an end gets one), `pause_character` and "≈" as 0xF7. A leading byte order mark
// is dropped. Punctuation that code page 437 lacks but has a look-alike for (StandInOf) is
// written as that, and named once in `stand_ins`. Faults: every other character that code page 437
// lacks or that the viewer would act on instead of showing (control characters, and glyphs such as
// "→" whose byte ends the text or moves the cursor); a text that is not UTF-8 gets one fault, at
// its first bad byte, and is converted no further.
NewsText ConvertNews(std::string_view utf8, char32_t pause_character);

// The code page 437 text written for a punctuation character that code page 437 lacks
// (an em dash as "-", curly quotes as straight ones, "…" as "..."), or empty.
std::string_view StandInOf(char32_t code_point);

// Whether bytes read as code page 437 are more likely UTF-8: at least one well-formed
// sequence of two or more bytes and no byte above 127 outside one.
bool LooksLikeUtf8(std::string_view bytes);

// The one character of `utf8`, if it is exactly one well-formed character.
std::optional<char32_t> SingleCharacter(std::string_view utf8);

}  // namespace zarnepack
