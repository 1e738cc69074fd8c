#pragma once
// The real terminal for one run: raw input, the alternate screen, and its restore on every
// way out. The restore runs at the session's end, and from the handlers of every signal
// whose default action ends the process, which then end it with the same signal. The
// leaving sequences are written without blocking and given up after a short while, so a
// terminal that stopped reading can't keep the process from ending. Suspending (Ctrl-Z or SIGTSTP)
// restores the terminal; continuing takes it again and asks for a redraw. Only one session exists
// at a time: the signal handlers reach its state through one static record.

#include <cstdint>
#include <span>
#include <string_view>

namespace terminal {

// The longest the way out waits for the terminal to take what is written then.
inline constexpr int kLeaveBudgetMs = 1000;

// Writes `bytes` to `fd` without blocking, waiting at most `budget_ms` in all for the
// terminal to take them; false when not all went out (the terminal is gone or doesn't
// read). Async-signal-safe; the descriptor's blocking mode is left as it was.
bool WriteWithin(int fd, std::string_view bytes, int budget_ms);

struct TerminalSize {
  int columns = 0;
  int rows = 0;
  int width_px = 0;  // the text area in pixels, as the system has it; 0 when not told
  int height_px = 0;
};

class TerminalSession {
 public:
  // Takes the terminal on standard input and output. Throws std::runtime_error when it is
  // not a terminal or a session runs already.
  TerminalSession();
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // The terminal as it was: attributes reset, cursor shown, the alternate screen left,
  // the saved settings back. Done once; later calls do nothing.
  void Restore();

  // Bytes written first on every way out, before the terminal's settings are restored
  // (what removes a picture from it): kept in the session's own storage, so that the
  // signal handlers write them without allocating. At most kMaxLeaveBytes.
  static constexpr std::size_t kMaxLeaveBytes = 128;
  void SetLeaveBytes(std::string_view bytes);

  // Writes all of `bytes` in one write where the terminal takes it. Nothing is written
  // while the terminal is given back (suspended, or in the background).
  void Write(std::string_view bytes);
  // Reads what input waits, without blocking; 0 when nothing.
  std::size_t Read(std::span<std::uint8_t> buffer);

  // Descriptors to wait on: the input, and one that becomes readable after a resize or
  // a resume (DrainWakeups clears it).
  int InputFd() const;
  int WakeFd() const;
  void DrainWakeups();

  // Whether the terminal was resized, or taken again after a suspend, since the last call.
  bool TakeResized();
  bool TakeResumed();
  // Whether the terminal is ours now (not suspended nor in the background).
  bool Active() const;
  TerminalSize Size() const;

  // Ctrl-Z: the terminal given back, the process stopped as by SIGTSTP; returns when it
  // goes on (the resume is then noted).
  void Suspend();

  // The terminal went away without a SIGHUP (it was not the process's controlling
  // terminal, as under setsid): ends the process as SIGHUP would.
  [[noreturn]] void HangUp();

 private:
  bool restored_ = false;
};

}  // namespace terminal
