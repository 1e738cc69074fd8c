#pragma once
// Fixture packs for the viewer's tests: a fresh temporary directory with art files, an
// info database and a news text in the encrypted layout; sessions through the headless
// host; screen dumps parsed into characters and attributes.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/headless/headless_host.hpp"
#include "tests/support/temp_dir.hpp"

namespace viewer_test {

// The list file as the host file system names it: the byte 0xC2 stored as "┬" in UTF-8.
inline constexpr const char* kListFileHostName = "ZARNE000.\u252Cmp";

struct InfoEntry {
  std::string key;          // at most 12 characters
  std::string artist;       // at most 70, colour codes included
  std::string description;  // at most 46
};

// The encrypted layout with the identity table: marker, table, then the plain bytes.
std::string EncryptedIdentity(std::string_view plain);
// The stored records of an info database.
std::string InfoDatabase(const std::vector<InfoEntry>& entries);

class FixturePack {
 public:
  // A pack with an empty database and a news text of one short line.
  FixturePack();

  const std::filesystem::path& Dir() const { return dir_.Path(); }
  // Writes a file of the pack (host name as given) with these bytes.
  void AddFile(std::string_view name, std::string_view bytes) const;
  void SetDatabase(const std::vector<InfoEntry>& entries) const;
  void SetNews(std::string_view text) const;
  std::string ReadFile(std::string_view name) const;
  // The names in the directory, sorted.
  std::vector<std::string> Names() const;

  // The viewer (no argument) run on this pack with the key script.
  headless::SessionResult Run(std::string_view key_script) const;

 private:
  test_support::TempDir dir_{"zarne-viewer"};
};

// The 12-character keys of the pack's files whose names end in `ext` (".ZAR"), in the
// order of the directory, which is the order of the list within a group.
std::vector<std::string> KeysInDirectoryOrder(const FixturePack& pack, std::string_view ext);

// One dump of the machine state.
struct Screen {
  std::uint64_t t_ms = 0;
  int cursor_x = 0;
  int cursor_y = 0;
  bool cursor_visible = false;
  std::string palette;
  std::array<std::u32string, 25> rows{};  // 80 characters each
  std::array<std::array<std::uint8_t, 80>, 25> attributes{};

  // `length` characters from column x of row y (1-based), as UTF-8.
  std::string Text(int x, int y, int length) const;
  std::string Row(int y) const { return Text(1, y, 80); }
  std::uint8_t Attribute(int x, int y) const {
    return attributes[static_cast<std::size_t>(y - 1)][static_cast<std::size_t>(x - 1)];
  }
};

// Every dump in a dump file's text, in order; a malformed dump fails the calling test.
std::vector<Screen> ParseDumps(std::string_view text);

}  // namespace viewer_test
