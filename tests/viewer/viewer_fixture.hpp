#pragma once
// Fixture packs for the viewer's tests: a fresh temporary directory with art files, an
// info database and a news text in the encrypted layout; sessions through the headless
// host; screen dumps parsed into characters and attributes (tests/support).

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/headless/headless_host.hpp"
#include "tests/support/encrypted_pack.hpp"
#include "tests/support/screen_dumps.hpp"
#include "tests/support/temp_dir.hpp"

namespace viewer_test {

// The list file as the host file system names it: the byte 0xC2 stored as "┬" in UTF-8.
inline constexpr const char* kListFileHostName = "ZARNE000.\u252Cmp";

// Records, encrypted files and dumps as the tests' support library builds and reads them.
using test_support::EncryptedIdentity;
using test_support::InfoDatabase;
using test_support::InfoEntry;
using test_support::ParseDumps;
using test_support::Screen;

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

}  // namespace viewer_test
