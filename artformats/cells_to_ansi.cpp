#include "artformats/cells_to_ansi.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace artformats {
namespace {

// SGR colours count in ANSI order (1 is red), the attribute in the PC's (1 is blue).
constexpr char kPcToAnsi[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
constexpr std::uint8_t kPlain = 0x07;

// The most bytes a change of attribute takes: ESC [ 0 ; 1 ; 5 ; 3 n ; 4 n m.
constexpr std::size_t kLongestChange = 14;

// Writes at `out` the SGR that takes the console from attribute `from` to `to`; returns
// the end. Bright and blink can only be turned off by a reset, which then sets all again.
char* ChangeAttribute(std::uint8_t from, std::uint8_t to, char* out) {
  if (from == to) return out;
  *out++ = '\x1B';
  *out++ = '[';
  char* const first = out;
  auto add = [&](char a, char b) {
    if (out != first) *out++ = ';';
    *out++ = a;
    if (b != 0) *out++ = b;
  };
  if (((from & ~to) & 0x88) != 0) {
    add('0', 0);
    from = kPlain;
  }
  if ((to & 0x08) != 0 && (from & 0x08) == 0) add('1', 0);
  if ((to & 0x80) != 0 && (from & 0x80) == 0) add('5', 0);
  if ((to & 0x07) != (from & 0x07)) add('3', kPcToAnsi[to & 0x07]);
  if ((to & 0x70) != (from & 0x70)) add('4', kPcToAnsi[(to >> 4) & 0x07]);
  *out++ = 'm';
  return out;
}

// The look-alikes of every byte, as a table for the stream's inner loop.
constexpr std::array<char, 256> LookAlikes() {
  std::array<char, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const auto byte = static_cast<std::uint8_t>(c);
    std::uint8_t look = byte;
    switch (byte) {
      case 7:
        look = 0xF9;
        break;
      case 8:
      case 10:
        look = 0xDB;
        break;
      case 9:
        look = 'o';
        break;
      case 13:
        look = 0x0E;
        break;
      case 26:
        look = 0x10;
        break;
      case 27:
        look = 0x11;
        break;
      default:
        break;
    }
    table[static_cast<std::size_t>(c)] = static_cast<char>(look);
  }
  return table;
}
constexpr std::array<char, 256> kLookAlikes = LookAlikes();

}  // namespace

std::uint8_t LookAlike(std::uint8_t character) {
  return static_cast<std::uint8_t>(kLookAlikes[character]);
}

std::string CellsToAnsiStream(const DecodedArt& art) {
  std::string out;
  if (art.height <= 0 || art.width <= 0) return out;
  const int columns = std::min(art.width, kStreamColumns);
  // Room for the worst case, a change at every cell; cut to size at the end.
  constexpr std::string_view kStart = "\x1B[0m\x1B[?7l";
  constexpr std::string_view kRowEnd = "\x1B[0m\r\n";
  constexpr std::string_view kEnd = "\x1B[?7h";
  out.resize(kStart.size() +
             static_cast<std::size_t>(art.height) *
                 (static_cast<std::size_t>(columns) * (kLongestChange + 1) + kRowEnd.size()) +
             kLongestChange + kEnd.size());
  char* p = std::copy(kStart.begin(), kStart.end(), out.data());
  std::uint8_t attribute = kPlain;
  for (int y = 0; y < art.height; ++y) {
    const Cell* row = &art.cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(art.width)];
    for (int x = 0; x < columns; ++x) {
      p = ChangeAttribute(attribute, row[x].attribute, p);
      attribute = row[x].attribute;
      *p++ = kLookAlikes[row[x].character];
    }
    // A row that scrolls in takes the current attribute: plain, so no colour runs on.
    if ((attribute & 0xF0) != 0) {
      p = std::copy(kRowEnd.begin(), kRowEnd.end(), p);
      attribute = kPlain;
    } else {
      *p++ = '\r';
      *p++ = '\n';
    }
  }
  p = ChangeAttribute(attribute, kPlain, p);
  p = std::copy(kEnd.begin(), kEnd.end(), p);
  out.resize(static_cast<std::size_t>(p - out.data()));
  return out;
}

}  // namespace artformats
