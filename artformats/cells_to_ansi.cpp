#include "artformats/cells_to_ansi.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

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

// One change of attribute as ChangeAttribute writes it, in a block of 16 bytes that is
// copied whole whatever the change's length (none, for a change to the same attribute).
struct Change {
  char bytes[kLongestChange + 1];
  std::uint8_t size;
};
static_assert(sizeof(Change) == 16);

// The changes from each attribute to every attribute, so that the stream's inner loop
// copies a cell's change without a branch on whether its colour changed (in art, that is
// as good as random). The changes from one attribute (4 KiB, a page) are made the first
// time a stream meets it, a couple of microseconds; the rows lie in zeroed storage, so an
// attribute never met costs no memory, and are found by arithmetic, not through a pointer
// the loop would wait on. The table lives as long as the program and is shared by
// threads, which make a row under a lock and then only read it.
class ChangeTable {
 public:
  const Change* From(std::uint8_t from) {
    if (!made_[from].load(std::memory_order_acquire)) Make(from);
    return rows_[from].data();
  }

 private:
  void Make(std::uint8_t from) {
    const std::lock_guard<std::mutex> lock(making_);
    if (made_[from].load(std::memory_order_relaxed)) return;
    for (std::size_t to = 0; to < rows_[from].size(); ++to) {
      Change& change = rows_[from][to];
      change.size = static_cast<std::uint8_t>(
          ChangeAttribute(from, static_cast<std::uint8_t>(to), change.bytes) - change.bytes);
    }
    made_[from].store(true, std::memory_order_release);
  }

  std::array<std::atomic<bool>, 256> made_{};
  std::mutex making_;
  std::array<std::array<Change, 256>, 256> rows_{};
};

constinit ChangeTable change_table;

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

char* DataOf(std::string& out) { return out.data(); }
char* DataOf(std::vector<std::uint8_t>& out) { return reinterpret_cast<char*>(out.data()); }

// `out` made at least `bytes` longer than the stream written so far, which ends at `p`;
// returns where the stream now ends. It grows by doubling, so that its zero fill and
// copies stay within a few times the stream's size.
template <class Out>
char* Room(Out& out, char* p, std::size_t bytes) {
  const auto used = static_cast<std::size_t>(p - DataOf(out));
  if (out.size() - used >= bytes) return p;
  out.resize(std::max(2 * out.size(), used + bytes));
  return DataOf(out) + used;
}

template <class Out>
void WriteStream(const DecodedArt& art, Out& out) {
  if (art.height <= 0 || art.width <= 0) return;
  const int columns = std::min(art.width, kStreamColumns);
  constexpr std::string_view kStart = "\x1B[0m\x1B[?7l";
  constexpr std::string_view kRowEnd = "\x1B[0m\r\n";
  constexpr std::string_view kEnd = "\x1B[?7h";
  // A row's worst case, a change at every cell (the last one copied whole), then the end.
  const std::size_t row_most = static_cast<std::size_t>(columns) * (kLongestChange + 1) +
                               sizeof(Change) + kRowEnd.size() + kLongestChange + kEnd.size();
  // First guess: a change every other cell.
  out.resize(kStart.size() + row_most +
             static_cast<std::size_t>(art.height) *
                 (static_cast<std::size_t>(columns) * 2 + kRowEnd.size()));
  char* p = std::copy(kStart.begin(), kStart.end(), DataOf(out));
  std::uint8_t attribute = kPlain;
  for (int y = 0; y < art.height; ++y) {
    p = Room(out, p, row_most);
    const Cell* row = &art.cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(art.width)];
    const Change* from = change_table.From(attribute);
    for (int x = 0; x < columns; ++x) {
      const Cell cell = row[x];
      const Change& change = from[cell.attribute];
      const std::size_t size = change.size;
      const char look = kLookAlikes[cell.character];
      from = change_table.From(cell.attribute);
      std::memcpy(p, &change, sizeof(Change));
      p[size] = look;
      p += size + 1;
    }
    if (columns > 0) attribute = row[columns - 1].attribute;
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
  out.resize(static_cast<std::size_t>(p - DataOf(out)));
}

}  // namespace

std::uint8_t LookAlike(std::uint8_t character) {
  return static_cast<std::uint8_t>(kLookAlikes[character]);
}

std::string CellsToAnsiStream(const DecodedArt& art) {
  std::string out;
  WriteStream(art, out);
  return out;
}

std::vector<std::uint8_t> CellsToAnsiBytes(const DecodedArt& art) {
  std::vector<std::uint8_t> out;
  WriteStream(art, out);
  return out;
}

}  // namespace artformats
