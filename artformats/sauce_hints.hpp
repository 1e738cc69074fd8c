#pragma once
// What the decoders take from a file's SAUCE record: plain values, filled by whoever read
// the record, so that the decoders depend on no reader. A file without a record gives
// the default (present false), and the decoders then go by the file alone.

#include <cstddef>
#include <cstdint>
#include <string>

namespace artformats {

// SAUCE data types the decoders act on.
inline constexpr std::uint8_t kSauceCharacter = 1;
inline constexpr std::uint8_t kSauceBinaryText = 5;
inline constexpr std::uint8_t kSauceXBin = 6;
// File types of the character data type.
inline constexpr std::uint8_t kSauceAnsi = 1;
inline constexpr std::uint8_t kSaucePcBoard = 4;
inline constexpr std::uint8_t kSauceAvatar = 5;
inline constexpr std::uint8_t kSauceTundra = 8;
// ANSiFlags bit 0: non-blink mode (iCE colours).
inline constexpr std::uint8_t kSauceNonBlink = 0x01;

struct SauceHints {
  bool present = false;
  std::uint8_t data_type = 0;
  // For binary text, half the width in columns; for character files, which format.
  std::uint8_t file_type = 0;
  std::uint16_t t_info1 = 0;  // character files: the width in columns (0: not given)
  std::uint16_t t_info2 = 0;  // character files: the number of lines (0: not given)
  std::uint8_t t_flags = 0;   // ANSiFlags
  // How many bytes at the file's end belong to SAUCE: the record, its comment block and
  // the end-of-file byte 26 in front of them. The decoders leave them out.
  std::size_t sauce_bytes = 0;
};

}  // namespace artformats
