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
#include "tests/support/encrypted_pack.hpp"
#include "tests/support/screen_dumps.hpp"
#include "tests/support/temp_dir.hpp"

namespace packdata_test {

// The encrypted layout built and taken apart without the code under test: tables in the
// stored sense (plain byte b is stored as table[b]), EncryptedLayout, Decode.
using test_support::Bytes;
using test_support::Decode;
using test_support::Decoded;
using test_support::EncryptedLayout;
using test_support::IsPermutation;
using test_support::ShuffledTable;
using test_support::Table;
inline constexpr auto kMarker = test_support::kCryptMarker;

// A fresh, empty directory, removed with everything in it when the object goes.
class ScratchDir : public test_support::TempDir {
 public:
  ScratchDir() : TempDir("packdata-test") {}
};

Bytes ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const Bytes& bytes);
Bytes TextBytes(std::string_view text);
// `size` bytes of a pattern that holds every byte value and does not repeat every 256.
Bytes PatternBytes(std::size_t size);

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

// The last screen of a headless session's dumps; nullopt when there is none.
std::optional<test_support::Screen> FinalScreen(const std::string& dumps);

// Runs `body` in a child process and returns its exit code (or -1 when it did not exit).
// With `unprivileged`, a child running as root gives up its rights first (user and group
// 65534), so that file permissions bind it.
int RunInChild(const std::function<int()>& body, bool unprivileged);

}  // namespace packdata_test
