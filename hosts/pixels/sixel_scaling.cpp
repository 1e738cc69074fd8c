#include "hosts/pixels/sixel_scaling.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

namespace pixels {
namespace {

constexpr int kRowPixels = 6;

bool IsSixel(char c) { return c >= '?' && c <= '~'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void Refuse(const char* what) {
  throw std::invalid_argument(std::string("pixels: ") + what);
}

// The number at `at` (digits), and `at` past it.
long ReadNumber(std::string_view body, std::size_t& at) {
  long value = 0;
  for (; at < body.size() && IsDigit(body[at]); ++at) {
    value = value * 10 + (body[at] - '0');
    if (value > 1'000'000'000) Refuse("a sixel number too large");
  }
  return value;
}

// A command of a sixel row: `count` sixels, or other text as it stands (a colour's
// definition, a selection, a carriage return).
struct Command {
  char sixel = 0;  // 0: `text`
  long count = 0;
  std::string_view text;
  long colour = -1;         // the register a `#` names
  bool definition = false;  // `#n;...`: sent once
};

struct Row {
  // The register selected when the row begins: an encoder selects again only where the
  // colour changes, so a row may draw in the last colour of the row before it.
  long colour = -1;
  std::vector<Command> commands;
};

struct Parsed {
  std::array<long, 4> raster{};  // aspect numerator, denominator, width, height
  std::vector<Row> rows;
};

Parsed Parse(std::string_view body) {
  if (body.empty() || body.front() != 'q') Refuse("no sixel body");
  Parsed parsed;
  std::size_t at = 1;
  if (at >= body.size() || body[at] != '"') Refuse("sixels without raster attributes");
  ++at;
  for (std::size_t i = 0; i < parsed.raster.size(); ++i) {
    parsed.raster[i] = ReadNumber(body, at);
    if (i + 1 < parsed.raster.size()) {
      if (at >= body.size() || body[at] != ';') Refuse("short raster attributes");
      ++at;
    }
  }
  long colour = -1;
  parsed.rows.emplace_back();
  while (at < body.size()) {
    const char c = body[at];
    std::vector<Command>& row = parsed.rows.back().commands;
    if (IsSixel(c)) {
      std::size_t end = at + 1;
      while (end < body.size() && body[end] == c) ++end;
      row.push_back({c, static_cast<long>(end - at), {}, -1, false});
      at = end;
    } else if (c == '!') {
      ++at;
      const long count = ReadNumber(body, at);
      if (at == body.size() || !IsSixel(body[at])) Refuse("a sixel repeat without its sixel");
      row.push_back({body[at], count, {}, -1, false});
      ++at;
    } else if (c == '#') {
      const std::size_t start = at++;
      const long number = ReadNumber(body, at);
      const bool definition = at < body.size() && body[at] == ';';
      while (at < body.size() && (IsDigit(body[at]) || body[at] == ';')) ++at;
      row.push_back({0, 0, body.substr(start, at - start), number, definition});
      if (!definition) colour = number;
    } else if (c == '-') {
      parsed.rows.push_back({colour, {}});
      ++at;
    } else if (c == '$') {
      row.push_back({0, 0, body.substr(at, 1), -1, false});
      ++at;
    } else {
      Refuse("a sixel command that the scaling does not know");
    }
  }
  return parsed;
}

// Sixels written with runs merged: a run of one sixel goes as a repeat where that is
// shorter than the sixels themselves.
class SixelWriter {
 public:
  explicit SixelWriter(std::string& out) : out_(out) {}
  ~SixelWriter() { Flush(); }
  SixelWriter(const SixelWriter&) = delete;
  SixelWriter& operator=(const SixelWriter&) = delete;

  void Sixels(char sixel, long count) {
    if (sixel != pending_) Flush();
    pending_ = sixel;
    count_ += count;
  }
  void Text(std::string_view text) {
    Flush();
    out_ += text;
  }

 private:
  void Flush() {
    if (count_ > 3) {
      out_ += '!';
      out_ += std::to_string(count_);
      out_ += pending_;
    } else if (count_ > 0) {
      out_.append(static_cast<std::size_t>(count_), pending_);
    }
    pending_ = 0;
    count_ = 0;
  }

  std::string& out_;
  char pending_ = 0;
  long count_ = 0;
};

// The sixel that copy `copy` of a row drawn `rows` times shows for `sixel`: its pixel r
// (0-5) is pixel (6 * copy + r) / rows of the original.
char ScaledSixel(char sixel, int copy, int rows) {
  const int bits = sixel - '?';
  int scaled = 0;
  for (int r = 0; r < kRowPixels; ++r) {
    if ((bits >> ((kRowPixels * copy + r) / rows) & 1) != 0) scaled |= 1 << r;
  }
  return static_cast<char>('?' + scaled);
}

}  // namespace

void AppendScaledSixels(std::string& out, std::string_view body, Scaling scaling) {
  if (scaling.rows < 1 || scaling.columns < 1) Refuse("sixels scaled by less than 1");
  if (scaling.rows == 1 && scaling.columns == 1) {
    out += body;
    return;
  }
  const Parsed parsed = Parse(body);
  const long height = parsed.raster[3];
  out += "q\"";
  out += std::to_string(parsed.raster[0]) + ';' + std::to_string(parsed.raster[1]) + ';' +
         std::to_string(parsed.raster[2] * scaling.columns) + ';' +
         std::to_string(height * scaling.rows);
  // The sixel of each copy, made once: 64 sixels a copy.
  std::vector<std::array<char, 64>> scaled(static_cast<std::size_t>(scaling.rows));
  for (int copy = 0; copy < scaling.rows; ++copy) {
    for (int bits = 0; bits < 64; ++bits) {
      scaled[static_cast<std::size_t>(copy)][static_cast<std::size_t>(bits)] =
          ScaledSixel(static_cast<char>('?' + bits), copy, scaling.rows);
    }
  }
  SixelWriter writer(out);
  bool first_line = true;
  long colour = -1;  // the register selected in what is written
  for (std::size_t row = 0; row < parsed.rows.size(); ++row) {
    // A last row of fewer than six pixels needs fewer copies.
    const long left = height - kRowPixels * static_cast<long>(row);
    const long pixels = height > 0 && left < kRowPixels ? std::max(left, 1L) : kRowPixels;
    const long copies = (pixels * scaling.rows + kRowPixels - 1) / kRowPixels;
    for (long copy = 0; copy < copies; ++copy) {
      if (!first_line) writer.Text("-");
      first_line = false;
      // Each copy begins in the colour the row began in.
      if (parsed.rows[row].colour >= 0 && parsed.rows[row].colour != colour) {
        colour = parsed.rows[row].colour;
        writer.Text("#" + std::to_string(colour));
      }
      for (const Command& command : parsed.rows[row].commands) {
        if (command.sixel == 0 && command.colour < 0) {
          writer.Text(command.text);
        } else if (command.definition) {
          // Defined once; whether a definition also selects its register is left to the
          // selections that follow it.
          if (copy == 0) {
            writer.Text(command.text);
            colour = -1;
          }
        } else if (command.sixel == 0) {
          if (command.colour != colour) writer.Text(command.text);
          colour = command.colour;
        } else {
          writer.Sixels(
              scaled[static_cast<std::size_t>(copy)][static_cast<std::size_t>(command.sixel - '?')],
              command.count * scaling.columns);
        }
      }
    }
  }
}

}  // namespace pixels
