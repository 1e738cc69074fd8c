#pragma once
// Building small art files in a test, and reading decoded cells back as text.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "artformats/decoded_art.hpp"

namespace artformats_test {

using ByteString = std::vector<std::uint8_t>;

inline ByteString Of(std::string_view text) { return {text.begin(), text.end()}; }

inline ByteString& operator+=(ByteString& a, const ByteString& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
inline ByteString operator+(ByteString a, const ByteString& b) { return a += b; }

inline ByteString Word(int value) {
  return {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
}
inline ByteString BigEndian32(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
          static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}
inline ByteString Repeat(std::uint8_t byte, std::size_t count) { return ByteString(count, byte); }

// The characters of each row.
inline std::vector<std::string> TextRows(const artformats::DecodedArt& art) {
  std::vector<std::string> rows;
  for (int y = 0; y < art.height; ++y) {
    std::string row;
    for (int x = 0; x < art.width; ++x) row += static_cast<char>(art.At(x, y).character);
    rows.push_back(row);
  }
  return rows;
}

// The attributes of each row, two hex digits a cell.
inline std::vector<std::string> AttributeRows(const artformats::DecodedArt& art) {
  std::vector<std::string> rows;
  for (int y = 0; y < art.height; ++y) {
    std::string row;
    for (int x = 0; x < art.width; ++x) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", art.At(x, y).attribute);
      row += hex;
    }
    rows.push_back(row);
  }
  return rows;
}

inline std::string Notes(const artformats::DecodedArt& art) {
  std::string all;
  for (const std::string& note : art.notes) all += note + "\n";
  return all;
}

// Every note holds one of `expected` in order, and there are as many.
inline void ExpectNotes(const artformats::DecodedArt& art,
                        const std::vector<std::string>& expected) {
  ASSERT_EQ(art.notes.size(), expected.size()) << Notes(art);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NE(art.notes[i].find(expected[i]), std::string::npos)
        << "note " << i << ": " << art.notes[i] << " lacks " << expected[i];
  }
}

}  // namespace artformats_test
