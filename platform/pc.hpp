#pragma once
// The stand-in PC: one machine state (screen buffer, console driver, keyboard, VGA, the
// DOS file system of the current directory) and the run time's services on it. The
// program (display/, viewer/, packdata/) reaches the machine only through this object.

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_driver.hpp"
#include "platform/console_output.hpp"
#include "platform/dos_directory.hpp"
#include "platform/host.hpp"
#include "platform/keyboard.hpp"
#include "platform/program_end.hpp"
#include "platform/screen_buffer.hpp"
#include "platform/vga.hpp"

namespace platform {

class Pc {
 public:
  // The machine as DOS leaves it after boot: spaces in 0x07, cursor at (1, 1) and visible,
  // the standard palette, the driver's attribute 0x07 and its saved position (1, 1). Files
  // live in `directory`; "." (the default) is the mounted pack drive when there is one
  // (MountCurrentDrive), else the process's current directory. The machine hands itself
  // to the host's display here, once.
  explicit Pc(HostRoles host, std::string directory = ".");
  Pc(HostRoles host, DosDirectory directory);
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  // --- the machine state, for hosts and for the display layer's direct access
  ScreenBuffer& Screen() { return screen_; }
  const ScreenBuffer& Screen() const { return screen_; }
  ConsoleDriver& Console() { return console_; }
  const ConsoleDriver& Console() const { return console_; }
  Keyboard& Keys() { return keyboard_; }
  const Keyboard& Keys() const { return keyboard_; }
  Vga& Video() { return vga_; }
  const Vga& Video() const { return vga_; }
  DosDirectory& Dos() { return dos_; }

  // Moves with every change a display could show: each write into the cells (by the
  // console driver or directly), each DAC or cursor shape write, each move of a visible
  // cursor, whenever it changed what the machine holds. A display that remembers the
  // count it showed knows whether to draw again without keeping a copy of the machine.
  std::uint64_t ChangeCount() const;
  // The program wrote into the cells directly (a block move): a display may show them now,
  // as after output through the driver.
  void CellsWritten();

  // A piece whose cells are known whole, drawn on the screen in its left 80 columns
  // (wider pieces) and its last rows (longer ones): the whole of it, for a picture of the
  // whole piece. Clearing the screen forgets it.
  struct WholePiece {
    int width = 0;                    // columns
    std::vector<std::uint8_t> cells;  // two bytes a cell (character, attribute), row by row
  };
  const std::shared_ptr<const WholePiece>& Piece() const { return piece_; }
  void SetPiece(std::shared_ptr<const WholePiece> piece) { piece_ = std::move(piece); }

  // --- standard output, bound to the console driver through DOS's cooked write (a 26
  // ends a write, a TAB expands from DOS's column count): text and cursor placement take
  // effect in program order.
  void Write(std::string_view text);
  void Write(std::span<const std::uint8_t> bytes);
  // Writes a line end (CR LF) after the text.
  void WriteLine(std::string_view text);

  // --- the run time's screen services
  // Column 1..80, row 1..25; a place outside the screen is ignored.
  void GotoXY(int x, int y);
  int WhereX() const { return console_.Cursor().x; }
  int WhereY() const { return console_.Cursor().y; }
  // The whole screen becomes spaces in the clear attribute; the cursor goes to (1, 1).
  void ClrScr();
  // The attribute under the cursor at start, blink bit cleared.
  std::uint8_t ClearAttribute() const { return clear_attribute_; }

  // --- keyboard
  // True while a key waits in the BIOS buffer, or the scan code of an extended key is
  // still to be read, or a Ctrl-Break is noted (so that the next read acts on it). One
  // keyboard poll.
  bool KeyPressed();
  // Waits for a key and returns its code; an extended key gives 0 and then its scan code.
  // A noted Ctrl-Break ends the program here with exit code 255.
  std::uint8_t ReadKey();
  // Polls the keyboard up to `polls` times and ends after the first poll that finds a key
  // waiting; the key stays waiting. Returns whether a key waits.
  bool PollKeyboard(int polls);
  // Line input with echo at the cursor: characters 32 and above are taken (up to
  // kMaxLineInput), Backspace removes the last one, Enter ends the line and moves the
  // cursor to the start of the next line. Extended keys are ignored.
  static constexpr std::size_t kMaxLineInput = 255;
  std::string ReadLine();

  // --- timer
  // Both waits end the run at once, as a Ctrl-Break does at a key read, when the break
  // check asks to break (EndOnBreak).
  // Waits `delay_ms` milliseconds; 0 returns at once.
  void Delay(std::uint32_t delay_ms);
  // Waits for the end of the next vertical retrace (bit 3 of port 0x3DA set, then clear).
  // Retraces end at k / 70 s of the clock, k = 1, 2, ...
  void WaitRetrace();
  // The end of the first retrace after `now_micros` (whole microseconds, rounded up).
  static std::uint64_t NextRetraceEndMicros(std::uint64_t now_micros);

  // --- pseudo-random generator
  void Randomize();  // seeds from the time of day
  // A draw uniform over 0..range-1.
  std::uint32_t Random(std::uint32_t range);

 private:
  HostRoles host_;
  ScreenBuffer screen_;
  ConsoleDriver console_;                    // puts back the cursor shape of vga_ at a mode set
  ConsoleOutput standard_output_{console_};  // DOS's cooked write to the console
  Keyboard keyboard_;
  Vga vga_;
  DosDirectory dos_;
  std::uint8_t clear_attribute_ = 0x07;
  std::shared_ptr<const WholePiece> piece_;
  bool scan_code_pending_ = false;
  std::uint8_t pending_scan_ = 0;
  std::mt19937 random_;
  // Counted where the count is read. The cursor is the driver's, moved by many of its
  // paths: a move is its place differing from the one seen last. The driver takes the
  // cells for writing also for sequences that only move the cursor: a write counts when
  // the cells' fingerprint differs from the one seen last.
  mutable CursorPosition counted_cursor_{};
  mutable std::uint64_t counted_screen_writes_ = 0;
  mutable std::uint64_t counted_fingerprint_ = 0;
  mutable std::uint64_t changes_ = 0;
};

// A program to run on the machine.
using ProgramFn = std::function<void(Pc&)>;

// Runs `program` (called with the Pc, or with nothing) on the machine and returns the
// process exit code: 0 at its normal end,
// the code of a stop or a Ctrl-Break, or 3 after a run-time error, whose report is written
// to standard output first. The program ends at once in each case: nothing of its own
// shutdown runs.
template <class Program>
int RunProgram(Pc& pc, Program&& program);

// The report of a run-time error, written to standard output.
void ReportRunTimeError(Pc& pc, const RunTimeError& error);

// Ends the program at once with `exit_code` after the text it has written (the program's
// own stops).
[[noreturn]] void Halt(int exit_code);

}  // namespace platform

#include "platform/run_program.inl"
