#include "tests/support/screen_dumps.hpp"

#include <charconv>
#include <sstream>

namespace test_support {
namespace {

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t cp = c;
    if (c >= 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else if (c >= 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if (c >= 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    }
    ++i;
    for (int k = 0; k < extra && i < s.size(); ++k, ++i) {
      cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    }
    out += cp;
  }
  return out;
}

std::string EncodeUtf8(std::u32string_view s) {
  std::string out;
  for (const char32_t cp : s) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

[[noreturn]] void Fail(std::size_t line, const std::string& what) {
  throw DumpError("dump line " + std::to_string(line + 1) + ": " + what);
}

// The value of "name=value" in a header line.
std::string HeaderField(const std::string& header, std::string_view name, std::size_t line) {
  const std::string key = " " + std::string(name) + "=";
  const std::size_t at = (" " + header).find(key);
  if (at == std::string::npos) Fail(line, "no " + std::string(name) + " in " + header);
  const std::size_t from = at + key.size() - 1;
  return header.substr(from, header.find(' ', from) - from);
}

template <typename T>
T Number(std::string_view text, std::size_t line, int base = 10) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    Fail(line, "not a number: '" + std::string(text) + "'");
  }
  return value;
}

}  // namespace

std::string Screen::Text(int x, int y, int length) const {
  const std::u32string& row = rows[static_cast<std::size_t>(y - 1)];
  return EncodeUtf8(std::u32string_view(row).substr(static_cast<std::size_t>(x - 1),
                                                    static_cast<std::size_t>(length)));
}

std::string Screen::TrimmedRow(int y) const {
  std::string row = Row(y);
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

std::vector<Screen> ParseDumps(std::string_view text) {
  std::vector<std::string> lines;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (lines.size() % 52 != 0) {
    throw DumpError("a dump file is whole dumps of 52 lines; this has " +
                    std::to_string(lines.size()));
  }
  std::vector<Screen> screens;
  for (std::size_t at = 0; at < lines.size(); at += 52) {
    Screen screen;
    screen.header = lines[at];
    if (screen.header.rfind("=== ", 0) != 0) Fail(at, "not a dump header: " + screen.header);
    screen.t_ms = Number<std::uint64_t>(HeaderField(screen.header, "t", at), at);
    const std::string cursor = HeaderField(screen.header, "cursor", at);
    const std::size_t comma = cursor.find(',');
    if (comma == std::string::npos) Fail(at, "cursor without a comma: " + cursor);
    screen.cursor_x = Number<int>(std::string_view(cursor).substr(0, comma), at);
    screen.cursor_y = Number<int>(std::string_view(cursor).substr(comma + 1), at);
    screen.cursor_visible = HeaderField(screen.header, "cursor-visible", at) == "yes";
    screen.palette = HeaderField(screen.header, "palette", at);
    for (std::size_t y = 0; y < 25; ++y) {
      const std::size_t line = at + 1 + y;
      screen.rows[y] = DecodeUtf8(lines[line]);
      if (screen.rows[y].size() != 80) {
        Fail(line, "a row of " + std::to_string(screen.rows[y].size()) + " characters");
      }
    }
    if (lines[at + 26] != "--- attributes") {
      Fail(at + 26, "not '--- attributes': " + lines[at + 26]);
    }
    for (std::size_t y = 0; y < 25; ++y) {
      const std::size_t line = at + 27 + y;
      const std::string& hex = lines[line];
      if (hex.size() != 160) {
        Fail(line, "attributes of " + std::to_string(hex.size()) + " digits");
      }
      screen.attribute_lines[y] = hex;
      for (std::size_t x = 0; x < 80; ++x) {
        screen.attributes[y][x] =
            Number<std::uint8_t>(std::string_view(hex).substr(2 * x, 2), line, 16);
      }
    }
    screens.push_back(std::move(screen));
  }
  return screens;
}

}  // namespace test_support
