#pragma once
// Fixtures and probes shared by the packdata tests: scratch directories, file bytes, an
// independent reader of the encrypted layout, a quiet machine with a settable time of day,
// and the final screen of a headless session.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.hpp"
#include "platform/pc.hpp"
#include "tests/support/temp_dir.hpp"

namespace packdata_test {

using Bytes = std::vector<std::uint8_t>;
using Table = std::array<std::uint8_t, 256>;

inline constexpr std::array<std::uint8_t, 5> kMarker = {0x04, 0xC7, 0xB6, 0xB6, 0xC7};

// A fresh, empty directory, removed with everything in it when the object goes.
class ScratchDir : public test_support::TempDir {
 public:
  ScratchDir() : TempDir("packdata-test") {}
  // The names of the entries, sorted.
  std::vector<std::string> Names() const;
};

Bytes ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const Bytes& bytes);
Bytes TextBytes(std::string_view text);
// `size` bytes of a pattern that holds every byte value and does not repeat every 256.
Bytes PatternBytes(std::size_t size);

// A table in the stored sense: plain byte b is stored as table[b].
Table ShuffledTable(std::uint32_t seed);
// The encrypted layout of `plain` under `table`, built here without the code under test.
Bytes EncryptedLayout(const Table& table, const Bytes& plain);
bool IsPermutation(const Table& table);

// An encrypted file taken apart: its stored table and its plain data.
struct Decoded {
  Table table{};
  Bytes plain;
};
// Checks the marker, the length and that the table is a permutation; nullopt otherwise.
std::optional<Decoded> Decode(const Bytes& encrypted);

// A machine whose host has a fixed time of day and no keys: a key read ends the program
// with the exit code of a used-up script.
struct MachineRun {
  int exit_code = 0;
  std::string first_row;  // row 1 of the screen, trailing spaces dropped
  int cursor_x = 0;
  int cursor_y = 0;
};
MachineRun RunOnMachine(const std::string& directory, std::uint64_t time_of_day_micros,
                        const std::function<void(platform::Pc&)>& program);

// The last screen of a headless session's dumps.
struct Screen {
  std::array<std::string, 25> rows;        // UTF-8, trailing spaces dropped
  std::array<std::string, 25> attributes;  // 160 hexadecimal digits each
  int cursor_x = 0;
  int cursor_y = 0;
  // The attribute byte of column x (1..80), row y (1..25).
  std::uint8_t AttributeAt(int x, int y) const;
};
std::optional<Screen> FinalScreen(const std::string& dumps);

// Runs `body` in a child process and returns its exit code (or -1 when it did not exit).
// With `unprivileged`, a child running as root gives up its rights first (user and group
// 65534), so that file permissions bind it.
int RunInChild(const std::function<int()>& body, bool unprivileged);

}  // namespace packdata_test
