#include "tools/zarnepack/tool_machine.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <utility>

#include "platform/cp437.hpp"
#include "platform/escaped_text.hpp"
#include "platform/program_end.hpp"

namespace zarnepack {

// A real clock and the time of day (the seed of every fresh table), no keys, and the
// bytes written to standard output kept.
class ToolMachine::QuietHost final : public platform::Host {
 public:
  std::uint64_t NowMicros() override {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now() - start_)
                                          .count());
  }
  std::uint64_t TimeOfDayMicros() override {
    constexpr std::uint64_t kDayMicros = 24ull * 3600 * 1000000;
    const auto since_epoch = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return static_cast<std::uint64_t>(since_epoch.count()) % kDayMicros;
  }
  void SleepUntil(std::uint64_t /*deadline_micros*/) override {}
  void WaitForKeys(platform::Keyboard& /*keyboard*/, std::uint64_t /*deadline_micros*/) override {
    // Nothing the tool runs reads keys; a wait for one would never end.
    throw ToolError("the machine waited for a key");
  }
  void AfterOutput(std::span<const std::uint8_t> bytes) override {
    output_.append(bytes.begin(), bytes.end());
  }

  std::string TakeOutput() { return std::exchange(output_, std::string()); }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::string output_;
};

namespace {

// The written text without its line ends and surrounding blanks.
std::string Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \r\n");
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

ToolMachine::ToolMachine(std::string directory)
    : directory_(std::move(directory)),
      host_(std::make_unique<QuietHost>()),
      pc_(std::make_unique<platform::Pc>(*host_, directory_)) {}

ToolMachine::ToolMachine(std::shared_ptr<platform::PackDrive> drive)
    : directory_(drive->PackPath()),
      drive_(drive),
      host_(std::make_unique<QuietHost>()),
      pc_(std::make_unique<platform::Pc>(*host_, platform::DosDirectory(std::move(drive)))) {}

ToolMachine::~ToolMachine() = default;

std::shared_ptr<platform::PackDrive> MountPack(const std::string& path) {
  try {
    return std::make_shared<platform::PackDrive>(path);
  } catch (const std::runtime_error& error) {  // PackError, or no private layer
    throw ToolError(error.what());
  }
}

std::string QuotedHostName(std::string_view utf8) {
  return "\"" + platform::EscapedText(utf8) + "\"";
}

void ToolMachine::Run(std::string_view what, const std::function<void()>& work) {
  host_->TakeOutput();
  try {
    work();
  } catch (const platform::ProgramEnd&) {
    if (drive_ && !drive_->Failure().empty()) {
      throw ToolError(std::string(what) + ": " + drive_->Failure());
    }
    // A stop of code working on another machine wrote its message there: it is that
    // machine's to report.
    const std::string message = Trimmed(host_->TakeOutput());
    if (message.empty()) throw;
    throw ToolError(std::string(what) + ": " + Printable(message));
  } catch (const platform::RunTimeError& error) {
    throw ToolError(std::string(what) + ": " + platform::DescribeRunTimeError(error.number) +
                    " (error " + std::to_string(error.number) + ")");
  }
}

HostFile HostFileOf(std::string_view path) {
  const auto slash = path.find_last_of('/');
  HostFile file;
  std::string_view base = path;
  if (slash == std::string_view::npos) {
    file.directory = ".";
  } else {
    file.directory = slash == 0 ? "/" : std::string(path.substr(0, slash));
    base = path.substr(slash + 1);
  }
  if (base.empty() || base == "." || base == "..") {
    throw ToolError("'" + std::string(path) + "' names no file");
  }
  std::optional<std::string> dos_name = platform::Utf8ToCp437(base);
  if (!dos_name) {
    throw ToolError("'" + std::string(path) + "': the name has no code page 437 form");
  }
  file.dos_name = *std::move(dos_name);
  return file;
}

bool SameHostFile(const platform::HostEntry& a, const platform::HostEntry& b) {
  struct stat a_info {};
  struct stat b_info {};
  return ::fstatat(a.dir_fd, a.name.c_str(), &a_info, 0) == 0 &&
         ::fstatat(b.dir_fd, b.name.c_str(), &b_info, 0) == 0 && a_info.st_dev == b_info.st_dev &&
         a_info.st_ino == b_info.st_ino;
}

std::string Printable(std::string_view cp437) {
  std::string utf8;
  for (const char c : cp437) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F) {
      utf8.push_back(c);  // a control code: escaped below
    } else {
      platform::AppendUtf8(utf8, platform::Cp437ToUnicode(byte));
    }
  }
  return platform::EscapedText(utf8);
}

}  // namespace zarnepack
