// The fast path against the plain rules: seeded random streams, shaped like art and like
// broken art, drawn by both in the same random writes (through DOS's cooked write or into
// the driver itself) must leave the same state, byte for byte, the parameter slots
// included. On a difference the test shrinks the stream to the shortest one that still
// differs and prints it with the first cell or field where the two part.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_driver.hpp"
#include "platform/console_output.hpp"
#include "platform/screen_buffer.hpp"

namespace platform {
namespace {

// One stream in the writes that carry it.
struct Stream {
  std::vector<std::string> writes;
  bool cooked = true;  // through DOS's cooked write, else into the driver itself
};

struct Drawn {
  ScreenBuffer screen;
  ConsoleState state;
};

Drawn Draw(const Stream& stream, ConsolePath path) {
  Drawn drawn;
  ConsoleDriver driver(drawn.screen, nullptr, path);
  ConsoleOutput output(driver);
  for (const std::string& write : stream.writes) {
    if (stream.cooked) {
      output.Write(write);
    } else {
      driver.Write(write);
    }
  }
  drawn.state = driver.State();
  return drawn;
}

std::string Place(CursorPosition p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// Where the fast path's state first differs from the plain rules': a cell, then the
// driver's fields in order; nothing when they agree.
std::optional<std::string> FirstDifference(const Stream& stream) {
  const Drawn plain = Draw(stream, ConsolePath::kPlainRules);
  const Drawn fast = Draw(stream, ConsolePath::kFast);
  const auto& p = plain.screen.Bytes();
  const auto& f = fast.screen.Bytes();
  for (std::size_t at = 0; at < p.size(); ++at) {
    if (p[at] == f[at]) continue;
    const int cell = static_cast<int>(at / 2);
    char hex[64];
    std::snprintf(hex, sizeof hex, " (plain %02X %02X, fast %02X %02X)", p[at & ~std::size_t{1}],
                  p[at | 1u], f[at & ~std::size_t{1}], f[at | 1u]);
    return "cell " + std::to_string(cell % kColumns + 1) + "," +
           std::to_string(cell / kColumns + 1) + hex;
  }
  const ConsoleState& a = plain.state;
  const ConsoleState& b = fast.state;
  if (a.cursor != b.cursor) return "cursor " + Place(a.cursor) + " / " + Place(b.cursor);
  if (a.attribute != b.attribute) {
    return "attribute " + std::to_string(a.attribute) + " / " + std::to_string(b.attribute);
  }
  if (a.saved != b.saved) return "saved place " + Place(a.saved) + " / " + Place(b.saved);
  if (a.wrap != b.wrap) return "wrap";
  if (a.reading != b.reading) return "reading state";
  if (a.count != b.count) {
    return "count " + std::to_string(a.count) + " / " + std::to_string(b.count);
  }
  if (a.quote != b.quote) return "quote";
  for (std::size_t slot = 0; slot < a.slots.size(); ++slot) {
    if (a.slots[slot] != b.slots[slot]) {
      return "slot " + std::to_string(slot) + ": " + std::to_string(a.slots[slot]) + " / " +
             std::to_string(b.slots[slot]);
    }
  }
  return std::nullopt;
}

// The stream cut down while it still differs: whole writes dropped, neighbours joined,
// then ever smaller pieces of each write taken out, until no cut keeps the difference.
Stream Shrink(Stream stream) {
  const auto differs = [](const Stream& s) { return FirstDifference(s).has_value(); };
  for (bool shorter = true; shorter;) {
    shorter = false;
    for (std::size_t w = 0; w < stream.writes.size(); ++w) {
      Stream without = stream;
      without.writes.erase(without.writes.begin() + static_cast<std::ptrdiff_t>(w));
      if (differs(without)) {
        stream = without;
        shorter = true;
        --w;
        continue;
      }
      if (w + 1 < stream.writes.size()) {
        Stream joined = stream;
        joined.writes[w] += joined.writes[w + 1];
        joined.writes.erase(joined.writes.begin() + static_cast<std::ptrdiff_t>(w + 1));
        if (differs(joined)) {
          stream = joined;
          shorter = true;
        }
      }
    }
    for (std::size_t w = 0; w < stream.writes.size(); ++w) {
      for (std::size_t piece = stream.writes[w].size(); piece >= 1; piece /= 2) {
        for (std::size_t at = 0; at + piece <= stream.writes[w].size();) {
          Stream cut = stream;
          cut.writes[w].erase(at, piece);
          if (differs(cut)) {
            stream = cut;
            shorter = true;
          } else {
            at += piece;
          }
        }
      }
    }
  }
  return stream;
}

// A stream as C-like text: ESC and the other control bytes and high bytes escaped.
std::string Shown(const Stream& stream) {
  std::string out = stream.cooked ? "through DOS's output:" : "into the driver:";
  for (const std::string& write : stream.writes) {
    out += " \"";
    for (const char ch : write) {
      const auto byte = static_cast<std::uint8_t>(ch);
      if (byte == 27) {
        out += "ESC";
      } else if (byte < 0x20 || byte >= 0x7F || ch == '"' || ch == '\\') {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", byte);
        out += hex;
      } else {
        out += ch;
      }
    }
    out += "\"";
  }
  return out;
}

// Streams of art's tokens and of what breaks them: glyph runs of every length up to past
// a row, line ends, BS and BEL; short colour and forward sequences (the fast path's own);
// longer ones, cursor places and moves, saves and restores; empty and full quoted strings;
// many parameters; wrap off and on, a mode set, clears; ESCs that start nothing; bare
// sequence bytes; TABs and 26s; and any byte at all.
std::string RandomStream(std::mt19937& random) {
  const auto pick = [&](std::string_view from) { return from[random() % from.size()]; };
  const auto number = [&](std::uint_fast32_t below) { return std::to_string(random() % below); };
  std::string s;
  const std::size_t length = random() % 700;
  while (s.size() < length) {
    switch (random() % 16) {
      case 0:
      case 1:
        s += std::string(random() % 90, static_cast<char>(0xB0 + random() % 4));
        break;
      case 2:
        s += std::string(1 + random() % 8, "abcXYZ \xDB\x01\x7F"[random() % 10]);
        break;
      case 3:
        s += pick("\r\n\b\a");
        if (random() % 2 == 0) s += "\r\n";
        break;
      case 4:
      case 5: {  // short: at most three parameters of at most two digits
        s += "\x1B[";
        const auto parameters = random() % 4;
        for (std::uint_fast32_t i = 0; i < parameters; ++i) {
          if (i > 0) s += ';';
          if (random() % 5 != 0) s += number(random() % 2 == 0 ? 10 : 100);
        }
        s += random() % 4 == 0 ? 'C' : 'm';
        break;
      }
      case 6:
        s += "\x1B[" + number(30) + ";" + number(90) + pick("HfABCD");
        break;
      case 7:
        s += "\x1B[" + number(1000) + ";" + number(50) + ";" + number(50) + ";" + number(50) +
             pick("mmC");
        break;
      case 8:
        s += std::string("\x1B[") + pick("su");
        break;
      case 9:  // an empty string, alone or among parameters
        s += "\x1B[" + std::string(random() % 2 == 0 ? "" : number(40) + ";") +
             (random() % 2 == 0 ? "\"\"" : "''") + (random() % 3 == 0 ? ";1" : "") + pick("mmHfC");
        break;
      case 10:
        s += "\x1B[\"" + std::string(1 + random() % 4, pick("\x1F\x01\x05\x2C;m'")) + "\"" +
             pick("mHp");
        break;
      case 11: {
        std::string many;
        for (auto i = random() % 300; i > 0; --i) many += number(50) + ";";
        s += "\x1B[" + many + number(50) + "m";
        break;
      }
      case 12:
        s += std::string("\x1B[") + pick("=?") + pick("7733") + pick("hlhlJK");
        break;
      case 13:
        s += pick("\x1B\x1B[[;0123456789\"'=?mCH");
        break;
      case 14:
        s += pick("\t\x1A\x1B");
        break;
      default:
        s += static_cast<char>(random() % 256);
        break;
    }
  }
  return s;
}

// Cuts the stream into writes of random sizes, some long enough for the fast path's whole
// look-ahead, some short enough to meet it at a write's end.
std::vector<std::string> RandomWrites(const std::string& stream, std::mt19937& random) {
  std::vector<std::string> writes;
  for (std::size_t at = 0; at < stream.size();) {
    const std::size_t n = random() % 3 == 0 ? 1 + random() % 8 : 1 + random() % 400;
    writes.push_back(stream.substr(at, n));
    at += n;
  }
  return writes;
}

TEST(ConsoleDifferential, TheFastPathLeavesTheStateOfThePlainRulesOnRandomStreams) {
  std::mt19937 random(19940101);
  for (int round = 0; round < 10000; ++round) {
    const std::string stream = RandomStream(random);
    const Stream drawn{RandomWrites(stream, random), round % 2 == 0};
    if (const std::optional<std::string> difference = FirstDifference(drawn)) {
      const Stream shortest = Shrink(drawn);
      FAIL() << "the fast path parts from the plain rules (round " << round << ") at "
             << FirstDifference(shortest).value_or(*difference) << "\n  shortest stream "
             << Shown(shortest);
    }
  }
}

}  // namespace
}  // namespace platform
