#include "platform/pc.hpp"

#include <utility>

#include "platform/break_check.hpp"
#include "platform/pack_drive.hpp"

namespace platform {
namespace {

constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kEnter = 13;

// The current directory is the pack drive once one is mounted.
DosDirectory DirectoryOf(std::string directory) {
  if (directory == ".") {
    if (std::shared_ptr<PackDrive> drive = CurrentDrive()) return DosDirectory(std::move(drive));
  }
  return DosDirectory(std::move(directory));
}

}  // namespace

Pc::Pc(HostRoles host, std::string directory) : Pc(host, DirectoryOf(std::move(directory))) {}

Pc::Pc(HostRoles host, DosDirectory directory)
    : host_(host), console_(screen_, &vga_), dos_(std::move(directory)) {
  screen_.Fill(' ', 0x07);
  clear_attribute_ = static_cast<std::uint8_t>(screen_.Attribute(1, 1) & 0x7F);
  dos_.ShowLooksOn(vga_);
  counted_cursor_ = console_.Cursor();
  counted_screen_writes_ = screen_.WriteCount();
  counted_fingerprint_ = screen_.Fingerprint();
  host_.display.Attach(*this);
}

std::uint64_t Pc::ChangeCount() const {
  if (const CursorPosition cursor = console_.Cursor(); cursor != counted_cursor_) {
    counted_cursor_ = cursor;
    // A hidden cursor shows nowhere; showing it again is a change of the shape.
    if (vga_.GetCursorShape().Visible()) ++changes_;
  }
  if (screen_.WriteCount() != counted_screen_writes_) {
    counted_screen_writes_ = screen_.WriteCount();
    if (const std::uint64_t print = screen_.Fingerprint(); print != counted_fingerprint_) {
      counted_fingerprint_ = print;
      ++changes_;
    }
  }
  return changes_ + vga_.ChangeCount();
}

void Pc::CellsWritten() { host_.display.AfterOutput({}); }

void Pc::Write(std::string_view text) {
  Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void Pc::Write(std::span<const std::uint8_t> bytes) {
  standard_output_.Write(bytes);
  host_.display.AfterOutput(bytes);
}

void Pc::WriteLine(std::string_view text) {
  Write(text);
  Write(std::string_view("\r\n"));
}

void Pc::GotoXY(int x, int y) { console_.SetCursor(x, y); }

void Pc::ClrScr() {
  screen_.Fill(' ', clear_attribute_);
  console_.ForgetKeptRows();
  piece_.reset();
  console_.SetCursor(1, 1);
  host_.display.AfterOutput({});
}

bool Pc::KeyPressed() {
  if (scan_code_pending_ || keyboard_.HasKey() || keyboard_.BreakPending()) return true;
  host_.display.Present();
  host_.keys.WaitForKeys(keyboard_, host_.clock.NowMicros());
  return keyboard_.HasKey() || keyboard_.BreakPending();
}

std::uint8_t Pc::ReadKey() {
  if (scan_code_pending_) {
    scan_code_pending_ = false;
    return pending_scan_;
  }
  if (!keyboard_.HasKey() && !keyboard_.BreakPending()) {
    host_.display.Present();
    while (!keyboard_.HasKey() && !keyboard_.BreakPending()) {
      host_.keys.WaitForKeys(keyboard_, kForever);
    }
  }
  if (keyboard_.BreakPending()) throw ProgramEnd{kExitCtrlBreak};
  const BiosKey key = *keyboard_.Take();
  if (key.code == 0) {
    scan_code_pending_ = true;
    pending_scan_ = key.scan;
  }
  return key.code;
}

bool Pc::PollKeyboard(int polls) {
  if (polls <= 0) return false;
  if (scan_code_pending_ || keyboard_.HasKey() || keyboard_.BreakPending()) return true;
  host_.display.Present();
  const std::uint64_t start = host_.clock.NowMicros();
  host_.keys.WaitForKeys(keyboard_, start + static_cast<std::uint64_t>(polls - 1) * kPollMicros);
  return keyboard_.HasKey() || keyboard_.BreakPending();
}

std::string Pc::ReadLine() {
  std::string line;
  for (;;) {
    const std::uint8_t code = ReadKey();
    if (code == 0) {
      ReadKey();  // the scan code of an extended key: ignored
    } else if (code == kEnter) {
      Write(std::string_view("\r\n"));
      return line;
    } else if (code == kBackspace) {
      if (!line.empty()) {
        line.pop_back();
        Write(std::string_view("\x08 \x08"));
      }
    } else if (code >= 32 && line.size() < kMaxLineInput) {
      line.push_back(static_cast<char>(code));
      Write(std::string_view(&line.back(), 1));
    }
  }
}

void Pc::Delay(std::uint32_t delay_ms) {
  if (delay_ms == 0) return;
  host_.display.Present();
  host_.clock.SleepUntil(host_.clock.NowMicros() + std::uint64_t{delay_ms} * 1000);
  EndOnBreak();
}

std::uint64_t Pc::NextRetraceEndMicros(std::uint64_t now_micros) {
  // Frame k ends at k * 1e6 / 70 us; counting frames keeps 70 of them exactly a second.
  const std::uint64_t frame = now_micros * kRetraceHz / 1'000'000 + 1;
  return (frame * 1'000'000 + kRetraceHz - 1) / kRetraceHz;
}

void Pc::WaitRetrace() {
  host_.display.Present();
  host_.clock.SleepUntil(NextRetraceEndMicros(host_.clock.NowMicros()));
  EndOnBreak();
}

void Pc::Randomize() {
  const std::uint64_t seed = host_.clock.TimeOfDayMicros();
  random_.seed(static_cast<std::mt19937::result_type>(seed ^ (seed >> 32)));
}

std::uint32_t Pc::Random(std::uint32_t range) {
  if (range == 0) return 0;
  return std::uniform_int_distribution<std::uint32_t>(0, range - 1)(random_);
}

}  // namespace platform
