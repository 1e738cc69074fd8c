#include "hosts/headless/screen_dump.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/cp437.hpp"
#include "platform/screen_buffer.hpp"

namespace headless {
namespace {

void AppendRowCharacters(std::string& out, const platform::ScreenBuffer& screen, int y) {
  for (int x = 1; x <= platform::kColumns; ++x) {
    const std::uint8_t byte = screen.Character(x, y);
    platform::AppendUtf8(out, byte == 0 || byte == 255 ? U' ' : platform::Cp437ToUnicode(byte));
  }
  out.push_back('\n');
}

void AppendRowAttributes(std::string& out, const platform::ScreenBuffer& screen, int y) {
  static constexpr std::string_view kHex = "0123456789ABCDEF";
  for (int x = 1; x <= platform::kColumns; ++x) {
    const std::uint8_t attribute = screen.Attribute(x, y);
    out.push_back(kHex[attribute >> 4]);
    out.push_back(kHex[attribute & 0x0F]);
  }
  out.push_back('\n');
}

}  // namespace

std::string_view PaletteName(const platform::DacTable& dac) {
  if (dac == platform::StandardPalette()) return "saved";
  const auto all = [&dac](std::uint8_t value) {
    return std::all_of(dac.begin(), dac.end(), [value](std::uint8_t b) { return b == value; });
  };
  if (all(0)) return "black";
  if (all(63)) return "white";
  return "other";
}

std::string FormatDump(const platform::Pc& pc, std::uint64_t now_micros) {
  return FormatDump(pc, pc.Screen(), pc.Video().GetCursorShape().Visible(), now_micros);
}

std::string FormatDump(const platform::Pc& pc, const platform::ScreenBuffer& shown,
                       bool cursor_visible, std::uint64_t now_micros) {
  const platform::CursorPosition cursor = pc.Console().Cursor();
  std::string out;
  out.reserve(6000);
  out += "=== t=" + std::to_string(now_micros / 1000) + " cursor=" + std::to_string(cursor.x) +
         "," + std::to_string(cursor.y) + " cursor-visible=" + (cursor_visible ? "yes" : "no") +
         " palette=";
  out += PaletteName(pc.Video().Dac());
  out.push_back('\n');
  for (int y = 1; y <= platform::kRows; ++y) AppendRowCharacters(out, shown, y);
  out += "--- attributes\n";
  for (int y = 1; y <= platform::kRows; ++y) AppendRowAttributes(out, shown, y);
  return out;
}

DumpFile::DumpFile(std::string path) : path_(std::move(path)) {}

DumpFile::~DumpFile() {
  if (owns_fd_ && fd_ >= 0) ::close(fd_);
}

bool DumpFile::Open() {
  if (path_.empty()) {
    fd_ = STDOUT_FILENO;
    return true;
  }
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    SetError("cannot open", errno);
    return false;
  }
  owns_fd_ = true;
  return true;
}

bool DumpFile::Append(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd_, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      SetError("cannot write", written < 0 ? errno : EIO);
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void DumpFile::SetError(std::string_view what, int errno_value) {
  const std::string name =
      path_.empty() ? std::string("dumps to standard output") : "the dump file '" + path_ + "'";
  error_ = std::string(what) + " " + name + ": " + std::strerror(errno_value);
}

}  // namespace headless
