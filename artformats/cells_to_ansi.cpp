#include "artformats/cells_to_ansi.hpp"

#include <algorithm>

namespace artformats {
namespace {

// SGR colours count in ANSI order (1 is red), the attribute in the PC's (1 is blue).
constexpr char kPcToAnsi[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
constexpr std::uint8_t kPlain = 0x07;

// Appends the SGR that takes the console from attribute `from` to `to`. Bright and blink
// can only be turned off by a reset, which then sets everything again.
void ChangeAttribute(std::uint8_t from, std::uint8_t to, std::string& out) {
  if (from == to) return;
  char sgr[16];
  int size = 0;
  auto add = [&](char a, char b) {
    if (size > 0) sgr[size++] = ';';
    sgr[size++] = a;
    if (b != 0) sgr[size++] = b;
  };
  if (((from & ~to) & 0x88) != 0) {
    add('0', 0);
    from = kPlain;
  }
  if ((to & 0x08) != 0 && (from & 0x08) == 0) add('1', 0);
  if ((to & 0x80) != 0 && (from & 0x80) == 0) add('5', 0);
  if ((to & 0x07) != (from & 0x07)) add('3', kPcToAnsi[to & 0x07]);
  if ((to & 0x70) != (from & 0x70)) add('4', kPcToAnsi[(to >> 4) & 0x07]);
  if (size == 0) return;
  out += "\x1B[";
  out.append(sgr, static_cast<std::size_t>(size));
  out += 'm';
}

}  // namespace

std::uint8_t LookAlike(std::uint8_t character) {
  switch (character) {
    case 7:
      return 0xF9;
    case 8:
    case 10:
      return 0xDB;
    case 9:
      return 'o';
    case 13:
      return 0x0E;
    case 26:
      return 0x10;
    case 27:
      return 0x11;
    default:
      return character;
  }
}

std::string CellsToAnsiStream(const DecodedArt& art) {
  std::string out;
  if (art.height <= 0 || art.width <= 0) return out;
  const int columns = std::min(art.width, kStreamColumns);
  out.reserve(static_cast<std::size_t>(art.height) * static_cast<std::size_t>(columns + 8) + 32);
  out += "\x1B[0m\x1B[?7l";
  std::uint8_t attribute = kPlain;
  for (int y = 0; y < art.height; ++y) {
    const Cell* row = &art.cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(art.width)];
    for (int x = 0; x < columns; ++x) {
      ChangeAttribute(attribute, row[x].attribute, out);
      attribute = row[x].attribute;
      out += static_cast<char>(LookAlike(row[x].character));
    }
    // A row that scrolls in takes the current attribute: plain, so no colour runs on.
    if ((attribute & 0xF0) != 0) {
      out += "\x1B[0m";
      attribute = kPlain;
    }
    out += "\r\n";
  }
  ChangeAttribute(attribute, kPlain, out);
  out += "\x1B[?7h";
  return out;
}

}  // namespace artformats
