#include "tests/packdata/test_support.hpp"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>

#include "platform/keyboard.hpp"
#include "platform/program_end.hpp"

namespace packdata_test {
namespace fs = std::filesystem;

Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

Bytes TextBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes PatternBytes(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 256 * 13) & 0xFF);
  }
  return bytes;
}

namespace {

class QuietHost : public platform::Host {
 public:
  explicit QuietHost(std::uint64_t time_of_day_micros) : time_of_day_(time_of_day_micros) {}
  std::uint64_t NowMicros() override { return now_; }
  std::uint64_t TimeOfDayMicros() override { return time_of_day_; }
  void SleepUntil(std::uint64_t deadline_micros) override {
    now_ = std::max(now_, deadline_micros);
  }
  void WaitForKeys(platform::Keyboard& /*keyboard*/, std::uint64_t deadline_micros) override {
    if (deadline_micros == platform::kForever) {
      throw platform::ProgramEnd{platform::kExitScriptEnded};
    }
    SleepUntil(deadline_micros);
  }

 private:
  std::uint64_t now_ = 0;
  std::uint64_t time_of_day_;
};

std::string RightTrimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

MachineRun RunOnMachine(const std::string& directory, std::uint64_t time_of_day_micros,
                        const std::function<void(platform::Pc&)>& program) {
  QuietHost host(time_of_day_micros);
  platform::Pc pc(host, directory);
  MachineRun run;
  run.exit_code = platform::RunProgram(pc, [&] { program(pc); });
  std::string row;
  for (int x = 1; x <= platform::kColumns; ++x) {
    row.push_back(static_cast<char>(pc.Screen().Character(x, 1)));
  }
  run.first_row = RightTrimmed(row);
  run.cursor_x = pc.WhereX();
  run.cursor_y = pc.WhereY();
  return run;
}

std::optional<test_support::Screen> FinalScreen(const std::string& dumps) {
  const std::vector<test_support::Screen> screens = test_support::ParseDumps(dumps);
  if (screens.empty()) return std::nullopt;
  return screens.back();
}

int RunInChild(const std::function<int()>& body, bool unprivileged) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (unprivileged && ::geteuid() == 0) {
      const gid_t nobody_group = 65534;
      if (::setgroups(1, &nobody_group) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
        ::_exit(200);
      }
    }
    int code = 201;
    try {
      code = body();
    } catch (...) {
      code = 202;
    }
    ::_exit(code);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace packdata_test
