#pragma once
// What the fuzz targets share: carving one input into the parts a target needs, a check
// that stops the run with a message (so libFuzzer and the replay both report it), a
// scratch directory made once per process and emptied for every run, and a quiet host
// for a machine that only works on files.

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/host.hpp"
#include "platform/keyboard.hpp"
#include "platform/program_end.hpp"
#include "tests/support/temp_dir.hpp"

namespace fuzz {

// A failed invariant: the message names it, and the run ends as a crash does.
[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, file, line);
  std::fflush(stderr);
  __builtin_trap();
}

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::fuzz::Fail(#condition, __FILE__, __LINE__))

// The input taken from the front, part by part; a part asked for past the end is empty
// or zero, so every input is a valid one.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : rest_(data, size) {}

  bool Empty() const { return rest_.empty(); }
  std::size_t Size() const { return rest_.size(); }

  std::uint8_t Byte() {
    if (rest_.empty()) return 0;
    const std::uint8_t byte = rest_.front();
    rest_ = rest_.subspan(1);
    return byte;
  }
  std::uint16_t Word() {
    const auto low = Byte();
    return static_cast<std::uint16_t>(low | (Byte() << 8));
  }
  std::span<const std::uint8_t> Bytes(std::size_t count) {
    const std::size_t n = std::min(count, rest_.size());
    const auto taken = rest_.first(n);
    rest_ = rest_.subspan(n);
    return taken;
  }
  // A part whose length is the next word; the rest of the input when it is the last one.
  std::span<const std::uint8_t> Sized() { return Bytes(Word()); }
  std::span<const std::uint8_t> Rest() { return Bytes(rest_.size()); }

 private:
  std::span<const std::uint8_t> rest_;
};

inline std::string_view AsText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Where scratch directories go: TMPDIR when set, else the memory file system when there
// is one (a forced write costs nothing there, and the targets force many), else /tmp.
inline std::filesystem::path ScratchParent() {
  if (std::getenv("TMPDIR") == nullptr && ::access("/dev/shm", W_OK | X_OK) == 0) {
    return "/dev/shm";
  }
  return std::filesystem::temp_directory_path();
}

// A directory of this process under ScratchParent(), made at the first use and removed at
// the end; Fresh() empties it for the next run.
class ScratchDir : public test_support::TempDir {
 public:
  explicit ScratchDir(std::string_view prefix) : TempDir(prefix, ScratchParent()) {}
};

inline void PutFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  FUZZ_CHECK(out.good());
}

inline std::string GetFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline bool Exists(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::symlink_status(path, ignored).type() !=
         std::filesystem::file_type::not_found;
}

// A machine that only works on files: its clock moves only when it waits, its time of day
// is fixed, and a key read ends the program (no key ever comes).
class QuietHost final : public platform::Host {
 public:
  explicit QuietHost(std::uint64_t time_of_day_micros = 0) : time_of_day_(time_of_day_micros) {}
  std::uint64_t NowMicros() override { return now_; }
  std::uint64_t TimeOfDayMicros() override { return time_of_day_; }
  void SleepUntil(std::uint64_t deadline_micros) override {
    now_ = std::max(now_, deadline_micros);
  }
  void WaitForKeys(platform::Keyboard& /*keyboard*/, std::uint64_t deadline_micros) override {
    if (deadline_micros == platform::kForever)
      throw platform::ProgramEnd{platform::kExitScriptEnded};
    now_ = std::max(now_, deadline_micros);
  }

 private:
  std::uint64_t now_ = 0;
  std::uint64_t time_of_day_ = 0;
};

}  // namespace fuzz
