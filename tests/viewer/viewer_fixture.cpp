#include "tests/viewer/viewer_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "viewer/file_list.hpp"
#include "viewer/program.hpp"

namespace viewer_test {
namespace {

void AppendStored(std::string& out, std::string_view text, std::size_t capacity) {
  const std::size_t length = std::min(text.size(), capacity);
  out += static_cast<char>(length);
  out += text.substr(0, length);
  out.append(capacity - length, '\0');
}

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

// Reads "name=value" from a header line.
std::string HeaderField(const std::string& header, std::string_view name) {
  const std::string key = std::string(name) + "=";
  const std::size_t at = header.find(key);
  if (at == std::string::npos) return {};
  const std::size_t from = at + key.size();
  return header.substr(from, header.find(' ', from) - from);
}

}  // namespace

std::string EncryptedIdentity(std::string_view plain) {
  std::string out = "\x04\xC7\xB6\xB6\xC7";
  for (int b = 0; b < 256; ++b) out += static_cast<char>(b);
  out += plain;
  return out;
}

std::string InfoDatabase(const std::vector<InfoEntry>& entries) {
  std::string out;
  for (const InfoEntry& entry : entries) {
    AppendStored(out, entry.key, 12);
    AppendStored(out, entry.artist, 70);
    AppendStored(out, entry.description, 46);
  }
  return out;
}

FixturePack::FixturePack() {
  SetDatabase({});
  SetNews("Fresh art in the pack.\r\n");
}

void FixturePack::AddFile(std::string_view name, std::string_view bytes) const {
  dir_.Put(name, bytes);
}

void FixturePack::SetDatabase(const std::vector<InfoEntry>& entries) const {
  AddFile("ZARNE.DAT", EncryptedIdentity(InfoDatabase(entries)));
}

void FixturePack::SetNews(std::string_view text) const {
  AddFile("ZARNE.TRN", EncryptedIdentity(text));
}

std::string FixturePack::ReadFile(std::string_view name) const { return dir_.Get(name); }

std::vector<std::string> FixturePack::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

headless::SessionResult FixturePack::Run(std::string_view key_script) const {
  return headless::RunSession(key_script, dir_.Str(),
                              [](platform::Pc& pc) { viewer::ProgramMain(pc, {}); });
}

std::vector<std::string> KeysInDirectoryOrder(const FixturePack& pack, std::string_view ext) {
  std::vector<std::string> keys;
  for (const auto& entry : std::filesystem::directory_iterator(pack.Dir())) {
    const std::string name = entry.path().filename().string();
    if (name.size() > ext.size() && name.substr(name.size() - ext.size()) == ext) {
      keys.push_back(viewer::FileKey(name).substr(0, 12));
    }
  }
  return keys;
}

std::string Screen::Text(int x, int y, int length) const {
  const std::u32string& row = rows[static_cast<std::size_t>(y - 1)];
  return EncodeUtf8(std::u32string_view(row).substr(static_cast<std::size_t>(x - 1),
                                                    static_cast<std::size_t>(length)));
}

std::vector<Screen> ParseDumps(std::string_view text) {
  std::vector<std::string> lines;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::vector<Screen> screens;
  for (std::size_t at = 0; at + 52 <= lines.size(); at += 52) {
    const std::string& header = lines[at];
    EXPECT_EQ(header.rfind("=== t=", 0), 0u) << header;
    if (header.rfind("=== t=", 0) != 0) break;
    Screen screen;
    screen.t_ms = std::stoull(HeaderField(header, "t"));
    const std::string cursor = HeaderField(header, "cursor");
    screen.cursor_x = std::stoi(cursor.substr(0, cursor.find(',')));
    screen.cursor_y = std::stoi(cursor.substr(cursor.find(',') + 1));
    screen.cursor_visible = HeaderField(header, "cursor-visible") == "yes";
    screen.palette = HeaderField(header, "palette");
    for (std::size_t y = 0; y < 25; ++y) {
      screen.rows[y] = DecodeUtf8(lines[at + 1 + y]);
      EXPECT_EQ(screen.rows[y].size(), 80u) << lines[at + 1 + y];
      screen.rows[y].resize(80, U' ');
    }
    EXPECT_EQ(lines[at + 26], "--- attributes");
    for (std::size_t y = 0; y < 25; ++y) {
      const std::string& hex = lines[at + 27 + y];
      EXPECT_EQ(hex.size(), 160u);
      for (std::size_t x = 0; x < 80 && 2 * x + 1 < hex.size(); ++x) {
        screen.attributes[y][x] =
            static_cast<std::uint8_t>(std::stoi(hex.substr(2 * x, 2), nullptr, 16));
      }
    }
    screens.push_back(std::move(screen));
  }
  EXPECT_EQ(lines.size() % 52, 0u) << "a dump file is whole blocks of 52 lines";
  return screens;
}

}  // namespace viewer_test
