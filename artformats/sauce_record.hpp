#pragma once
// The SAUCE record that art files often carry at their very end: 128 bytes starting with
// "SAUCE00", optionally behind a comment block ("COMNT" and lines of 64 bytes). The text
// fields are code page 437, padded with spaces (or zeros, as many tools write them).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "artformats/sauce_hints.hpp"

namespace artformats {

inline constexpr std::size_t kSauceRecordSize = 128;
inline constexpr std::size_t kSauceCommentLineSize = 64;
inline constexpr std::size_t kSauceTitleSize = 35;
inline constexpr std::size_t kSauceAuthorSize = 20;
inline constexpr std::size_t kSauceGroupSize = 20;
// The most of a file's end that SAUCE can take: the record and a block of 255 lines.
inline constexpr std::size_t kSauceTailSize = kSauceRecordSize + 5 + 255 * kSauceCommentLineSize;

inline constexpr std::size_t kSauceFontNameSize = 22;

// ANSiFlags bits 1-2: the letter spacing a piece was drawn for.
enum class LetterSpacing : std::uint8_t {
  kNone,     // no preference (the VGA's 9 pixels)
  kEight,    // 8-pixel characters: 640 pixels across 80 columns
  kNine,     // 9-pixel characters: 720 pixels
  kInvalid,  // both bits set
};
// ANSiFlags bits 3-4: the shape of a pixel the piece was drawn for.
enum class AspectRatio : std::uint8_t {
  kNone,     // no preference
  kLegacy,   // the CRT's: the picture stretched to 4:3
  kSquare,   // square pixels
  kInvalid,  // both bits set
};

enum class SauceState : std::uint8_t {
  kNone,  // no record at the end
  kCut,   // "SAUCE00" within the last 128 bytes, but too close to the end for a record
  kFound,
};

// The text of a record, cleaned: a field ends at its first zero byte; colour and other
// escape sequences and control bytes are dropped (a tab becomes a space); padding spaces
// are trimmed. Nothing here is longer than its field.
struct SauceRecord {
  SauceState state = SauceState::kNone;
  std::string title;
  std::string author;
  std::string group;
  std::vector<std::string> comments;  // the non-empty lines of the comment block
  bool cleaned = false;               // a field held control bytes or escape sequences
  bool comments_missing = false;      // the record counts comment lines that aren't there
  // The record's numbers, as stored.
  std::uint8_t data_type = 0;
  std::uint8_t file_type = 0;
  std::uint16_t t_info1 = 0;
  std::uint16_t t_info2 = 0;
  std::uint16_t t_info3 = 0;
  std::uint16_t t_info4 = 0;
  std::uint8_t comment_lines = 0;  // as the record counts them
  std::uint8_t t_flags = 0;
  std::string font_name;  // TInfoS: the font a character piece was drawn in ("IBM VGA")
  // The bytes at the file's end that SAUCE takes: the record, its comment block when it is
  // there, and the byte 26 in front of them when it is there (within the bytes given).
  std::size_t sauce_bytes = 0;

  // ANSiFlags, for the data types that have them (character and binary text).
  bool IceColours() const { return HasAnsiFlags() && (t_flags & kSauceNonBlink) != 0; }
  LetterSpacing Spacing() const {
    return HasAnsiFlags() ? static_cast<LetterSpacing>((t_flags >> 1) & 0x03)
                          : LetterSpacing::kNone;
  }
  AspectRatio Aspect() const {
    return HasAnsiFlags() ? static_cast<AspectRatio>((t_flags >> 3) & 0x03) : AspectRatio::kNone;
  }
  bool HasAnsiFlags() const {
    return state == SauceState::kFound &&
           (data_type == kSauceCharacter || data_type == kSauceBinaryText);
  }
};

// Reads the record from `file_end`: the file's last bytes (the whole file, or at least
// its last kSauceTailSize bytes). Any bytes are safe to give.
SauceRecord ReadSauce(std::span<const std::uint8_t> file_end);

// What the decoders take of a record (present false unless it was found).
SauceHints HintsOf(const SauceRecord& record);

}  // namespace artformats
