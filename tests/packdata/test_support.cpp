#include "tests/packdata/test_support.hpp"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <numeric>
#include <random>
#include <sstream>

#include "platform/keyboard.hpp"
#include "platform/program_end.hpp"

namespace packdata_test {
namespace fs = std::filesystem;

std::vector<std::string> ScratchDir::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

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

Table ShuffledTable(std::uint32_t seed) {
  Table table{};
  std::iota(table.begin(), table.end(), std::uint8_t{0});
  std::mt19937 generator(seed);
  std::shuffle(table.begin(), table.end(), generator);
  return table;
}

Bytes EncryptedLayout(const Table& table, const Bytes& plain) {
  Bytes out(261 + plain.size());
  std::copy(kMarker.begin(), kMarker.end(), out.begin());
  std::copy(table.begin(), table.end(), out.begin() + 5);
  for (std::size_t k = 0; k < plain.size(); ++k) out[261 + k] = table[plain[k]];
  return out;
}

bool IsPermutation(const Table& table) {
  std::array<bool, 256> seen{};
  for (const std::uint8_t v : table) {
    if (seen[v]) return false;
    seen[v] = true;
  }
  return true;
}

std::optional<Decoded> Decode(const Bytes& encrypted) {
  if (encrypted.size() < 261 || !std::equal(kMarker.begin(), kMarker.end(), encrypted.begin())) {
    return std::nullopt;
  }
  Decoded decoded;
  std::copy_n(encrypted.begin() + 5, 256, decoded.table.begin());
  if (!IsPermutation(decoded.table)) return std::nullopt;
  Table inverse{};
  for (std::size_t i = 0; i < 256; ++i) inverse[decoded.table[i]] = static_cast<std::uint8_t>(i);
  decoded.plain.reserve(encrypted.size() - 261);
  for (auto it = encrypted.begin() + 261; it != encrypted.end(); ++it) {
    decoded.plain.push_back(inverse[*it]);
  }
  return decoded;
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

std::uint8_t Screen::AttributeAt(int x, int y) const {
  const std::string& line = attributes[static_cast<std::size_t>(y - 1)];
  return static_cast<std::uint8_t>(
      std::stoi(line.substr(static_cast<std::size_t>(2 * (x - 1)), 2), nullptr, 16));
}

std::optional<Screen> FinalScreen(const std::string& dumps) {
  const std::size_t start = dumps.rfind("=== t=");
  if (start == std::string::npos) return std::nullopt;
  std::istringstream in(dumps.substr(start));
  std::string header;
  std::getline(in, header);
  Screen screen;
  const std::size_t cursor = header.find("cursor=");
  if (cursor == std::string::npos) return std::nullopt;
  if (std::sscanf(header.c_str() + cursor, "cursor=%d,%d", &screen.cursor_x,
                  &screen.cursor_y) != 2) {
    return std::nullopt;
  }
  for (std::string& row : screen.rows) {
    if (!std::getline(in, row)) return std::nullopt;
    row = RightTrimmed(row);
  }
  std::string separator;
  if (!std::getline(in, separator) || separator != "--- attributes") return std::nullopt;
  for (std::string& line : screen.attributes) {
    if (!std::getline(in, line) || line.size() != 160) return std::nullopt;
  }
  return screen;
}

int RunInChild(const std::function<int()>& body, bool unprivileged) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (unprivileged && ::geteuid() == 0) {
      const gid_t nobody_group = 65534;
      if (::setgroups(1, &nobody_group) != 0 || ::setgid(65534) != 0 ||
          ::setuid(65534) != 0) {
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
