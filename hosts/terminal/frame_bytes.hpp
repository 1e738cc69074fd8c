#pragma once
// The byte-level pieces the frame writer's files share: the UTF-8 form of each code page
// 437 byte, numbers in decimal, and CSI sequences with one number.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/cp437.hpp"
#include "platform/screen_buffer.hpp"

namespace terminal::frame_bytes {

inline constexpr int kColumns = platform::kColumns;
// Cells this far apart on a row are joined by writing the cells between them again, when
// that is no longer than a cursor move.
inline constexpr int kLongestBridge = 8;

// The UTF-8 form of each code page 437 byte, bytes 0 and 255 as a space.
struct GlyphTable {
  std::array<std::array<char, 4>, 256> bytes{};
  std::array<std::uint8_t, 256> length{};

  GlyphTable() {
    for (int i = 0; i < 256; ++i) {
      const auto byte = static_cast<std::uint8_t>(i);
      std::string utf8;
      platform::AppendUtf8(utf8, byte == 0 || byte == 0xFF ? U' ' : platform::Cp437ToUnicode(byte));
      length[byte] = static_cast<std::uint8_t>(utf8.size());
      for (std::size_t k = 0; k < utf8.size() && k < 4; ++k) bytes[byte][k] = utf8[k];
    }
  }
};

// Built before main: the writer looks glyphs up in its innermost loops.
inline const GlyphTable kGlyphTable;

inline const GlyphTable& Glyphs() { return kGlyphTable; }

inline void AppendNumber(unsigned value, std::string& out) {
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) out.push_back(digits[--count]);
}

inline std::size_t NumberLength(unsigned value) { return value >= 100 ? 3 : value >= 10 ? 2 : 1; }

// ESC [ n <final>; n is left out (`leave_out`) where it is the sequence's default of 1.
inline std::size_t CsiLength(unsigned n, bool leave_out) {
  return leave_out ? 3 : 3 + NumberLength(n);
}

inline void AppendCsi(unsigned n, bool leave_out, char final_byte, std::string& out) {
  out += "\x1b[";
  if (!leave_out) AppendNumber(n, out);
  out.push_back(final_byte);
}

}  // namespace terminal::frame_bytes
