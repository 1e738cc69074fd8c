#pragma once
// The SAUCE record that art files often carry at their very end: 128 bytes starting with
// "SAUCE00", optionally behind a comment block ("COMNT" and lines of 64 bytes). The text
// fields are code page 437, padded with spaces (or zeros, as many tools write them).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace artformats {

inline constexpr std::size_t kSauceRecordSize = 128;
inline constexpr std::size_t kSauceCommentLineSize = 64;
inline constexpr std::size_t kSauceTitleSize = 35;
inline constexpr std::size_t kSauceAuthorSize = 20;
inline constexpr std::size_t kSauceGroupSize = 20;
// The most of a file's end that SAUCE can take: the record and a block of 255 lines.
inline constexpr std::size_t kSauceTailSize = kSauceRecordSize + 5 + 255 * kSauceCommentLineSize;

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
  bool cleaned = false;           // a field held control bytes or escape sequences
  bool comments_missing = false;  // the record counts comment lines that aren't there
};

// Reads the record from `file_end`: the file's last bytes (the whole file, or at least
// its last kSauceTailSize bytes). Any bytes are safe to give.
SauceRecord ReadSauce(std::span<const std::uint8_t> file_end);

}  // namespace artformats
