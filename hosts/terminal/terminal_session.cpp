#include "hosts/terminal/terminal_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "platform/pending_file.hpp"
#include "platform/private_layer.hpp"

namespace terminal {
namespace {

// Cancel any sequence cut off by a signal (CAN), end a synchronised update, default
// attributes, cursor shown, the main screen back.
constexpr std::string_view kLeave = "\x18\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l";
// The alternate screen (its cursor saved by the terminal), cursor hidden, cleared.
constexpr std::string_view kEnter = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";

// Every signal whose default action ends the process (with a core dump or without): each
// gives the terminal back before the process ends as the signal says. The real-time
// signals, whose range is known only at run time, are taken as well (EachEndingSignal).
// The handler of them all is OnEndingSignal.
constexpr std::array kEndingSignals{
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
    SIGFPE,    SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
    SIGXCPU,   SIGXFSZ, SIGIO,   SIGPWR,  SIGSYS,  SIGPROF, SIGVTALRM,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr std::array<int, 3> kOtherSignals{SIGTSTP, SIGCONT, SIGWINCH};

template <typename Fn>
void EachEndingSignal(Fn&& fn) {
  for (const int s : kEndingSignals) fn(s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) fn(s);
}

// What the signal handlers need; written by them only through sig_atomic_t flags and
// async-signal-safe calls.
struct SessionState {
  bool open = false;
  termios saved{};
  termios raw{};
  int wake_read = -1;
  int wake_write = -1;
  volatile std::sig_atomic_t active = 0;  // raw mode and the alternate screen in force
  volatile std::sig_atomic_t resized = 0;
  volatile std::sig_atomic_t resumed = 0;
  // Written before kLeave; its length is 0 while it is being set, so that a handler
  // writes all of it or none.
  std::array<char, TerminalSession::kMaxLeaveBytes> leave_first{};
  volatile std::sig_atomic_t leave_first_length = 0;
  struct sigaction previous[NSIG] {};
};

SessionState g_state;

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EAGAIN) {
      pollfd out{fd, POLLOUT, 0};
      ::poll(&out, 1, 100);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // the terminal is gone
    }
  }
}

std::int64_t MonotonicMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1'000'000;
}

}  // namespace

// Async-signal-safe: fcntl, write, poll, clock_gettime. The descriptor's file status is
// shared with the shell, so its blocking mode is put back before returning.
bool WriteWithin(int fd, std::string_view bytes, int budget_ms) {
  const int saved_errno = errno;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) == 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const std::int64_t deadline = MonotonicMs() + budget_ms;
  bool done = true;
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    const std::int64_t left = deadline - MonotonicMs();
    if (written < 0 && errno == EAGAIN && left > 0) {
      pollfd out{fd, POLLOUT, 0};
      ::poll(&out, 1, static_cast<int>(left));
      continue;
    }
    done = false;  // the terminal is gone, or doesn't read: give up
    break;
  }
  if (flags >= 0 && (flags & O_NONBLOCK) == 0) ::fcntl(fd, F_SETFL, flags);
  errno = saved_errno;
  return done;
}

namespace {

// Async-signal-safe: WriteWithin. A CAN first, so that a sequence cut off by a signal
// doesn't swallow them. Half the way out's budget: the rest is for leaving the screen.
void WriteLeaveFirst() {
  const auto length = static_cast<std::size_t>(g_state.leave_first_length);
  if (length == 0) return;
  std::array<char, TerminalSession::kMaxLeaveBytes + 1> bytes{};
  bytes[0] = '\x18';
  std::copy_n(g_state.leave_first.data(), length, bytes.begin() + 1);
  WriteWithin(STDOUT_FILENO, std::string_view(bytes.data(), length + 1), kLeaveBudgetMs / 2);
}

// Async-signal-safe: WriteWithin, tcsetattr. The settings go back at once, not after the
// output drained, so that a terminal that doesn't read can't hold the process.
void GiveBack() {
  if (!g_state.active) return;
  g_state.active = 0;
  WriteLeaveFirst();
  WriteWithin(STDOUT_FILENO, kLeave, kLeaveBudgetMs);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &g_state.saved);
}

// Async-signal-safe: tcgetpgrp, getpgrp, tcsetattr, write. A process in the background
// leaves the terminal alone; it is taken when the process comes back to the foreground
// (the shell continues it with SIGCONT again).
void TakeAgain() {
  if (::tcgetpgrp(STDIN_FILENO) != ::getpgrp()) return;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &g_state.raw);
  WriteAll(STDOUT_FILENO, kEnter);
  g_state.active = 1;
  g_state.resumed = 1;
}

void Wake() {
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(g_state.wake_write, &byte, 1);
}

void Unblock(int signal_number) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// The terminal back, then the signal's default action: the process ends as the signal
// says (with a core dump for the fatal ones).
void OnEndingSignal(int signal_number) {
  GiveBack();
  platform::RemoveLayerNow();
  platform::RemovePendingFilesNow();
  std::signal(signal_number, SIG_DFL);
  Unblock(signal_number);
  std::raise(signal_number);
}

void OnStopSignal(int) {
  const int saved_errno = errno;
  GiveBack();
  struct sigaction ours {};
  sigaction(SIGTSTP, nullptr, &ours);
  std::signal(SIGTSTP, SIG_DFL);
  Unblock(SIGTSTP);
  std::raise(SIGTSTP);  // stops here; SIGCONT's handler takes the terminal again
  sigaction(SIGTSTP, &ours, nullptr);
  errno = saved_errno;
}

void OnContinue(int) {
  const int saved_errno = errno;
  TakeAgain();
  Wake();
  errno = saved_errno;
}

void OnResize(int) {
  const int saved_errno = errno;
  g_state.resized = 1;
  Wake();
  errno = saved_errno;
}

void Install(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  // Another ending signal waits while a handler gives the terminal back.
  sigemptyset(&action.sa_mask);
  EachEndingSignal([&](int s) { sigaddset(&action.sa_mask, s); });
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, &g_state.previous[signal_number]);
}

void Uninstall(int signal_number) {
  sigaction(signal_number, &g_state.previous[signal_number], nullptr);
}

termios RawMode(termios mode) {
  // No echo, no line editing, no signals from keys (Ctrl-C is the machine's Ctrl-Break,
  // Ctrl-Z is handled by the host), no flow control, no CR to LF.
  mode.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  mode.c_cflag |= CS8;
  mode.c_cc[VMIN] = 0;
  mode.c_cc[VTIME] = 0;
  return mode;
}

}  // namespace

TerminalSession::TerminalSession() {
  if (g_state.open) throw std::runtime_error("a terminal session runs already");
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    throw std::runtime_error("standard input and output must be a terminal");
  }
  if (::tcgetattr(STDIN_FILENO, &g_state.saved) != 0) {
    throw std::runtime_error("cannot read the terminal's settings");
  }
  std::array<int, 2> wake{};
  if (::pipe2(wake.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error("cannot create a pipe");
  }
  g_state.open = true;
  g_state.wake_read = wake[0];
  g_state.wake_write = wake[1];
  g_state.raw = RawMode(g_state.saved);
  g_state.resized = 0;
  g_state.resumed = 0;
  EachEndingSignal([](int s) { Install(s, OnEndingSignal); });
  Install(SIGTSTP, OnStopSignal);
  Install(SIGCONT, OnContinue);
  Install(SIGWINCH, OnResize);
  ::tcsetattr(STDIN_FILENO, TCSADRAIN, &g_state.raw);
  WriteAll(STDOUT_FILENO, kEnter);
  g_state.active = 1;
}

TerminalSession::~TerminalSession() {
  Restore();
  EachEndingSignal(Uninstall);
  for (const int s : kOtherSignals) Uninstall(s);
  ::close(g_state.wake_read);
  ::close(g_state.wake_write);
  g_state.wake_read = -1;
  g_state.wake_write = -1;
  g_state.open = false;
  g_state.leave_first_length = 0;
}

void TerminalSession::Restore() {
  if (restored_) return;
  restored_ = true;
  // The handlers of SIGTSTP and SIGCONT would take the terminal again.
  std::signal(SIGTSTP, SIG_DFL);
  std::signal(SIGCONT, SIG_DFL);
  GiveBack();
}

void TerminalSession::SetLeaveBytes(std::string_view bytes) {
  if (bytes.size() > kMaxLeaveBytes) throw std::length_error("leave bytes too long");
  // A handler that runs meanwhile writes none of them, never a half-copied string.
  g_state.leave_first_length = 0;
  std::copy(bytes.begin(), bytes.end(), g_state.leave_first.begin());
  g_state.leave_first_length = static_cast<std::sig_atomic_t>(bytes.size());
}

void TerminalSession::Write(std::string_view bytes) {
  if (g_state.active && !restored_) WriteAll(STDOUT_FILENO, bytes);
}

std::size_t TerminalSession::Read(std::span<std::uint8_t> buffer) {
  if (!g_state.active || restored_) return 0;
  const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

int TerminalSession::InputFd() const { return STDIN_FILENO; }
int TerminalSession::WakeFd() const { return g_state.wake_read; }

void TerminalSession::DrainWakeups() {
  std::array<char, 64> sink{};
  while (::read(g_state.wake_read, sink.data(), sink.size()) > 0) {
  }
}

bool TerminalSession::TakeResized() {
  const bool resized = g_state.resized != 0;
  g_state.resized = 0;
  return resized;
}

bool TerminalSession::TakeResumed() {
  const bool resumed = g_state.resumed != 0;
  g_state.resumed = 0;
  return resumed;
}

bool TerminalSession::Active() const { return g_state.active != 0 && !restored_; }

TerminalSize TerminalSession::Size() const {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
    return TerminalSize{80, 25};  // not told: assume the picture fits
  }
  return TerminalSize{size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel};
}

void TerminalSession::Suspend() { ::kill(0, SIGTSTP); }

void TerminalSession::HangUp() {
  OnEndingSignal(SIGHUP);
  std::_Exit(128 + SIGHUP);  // not reached: the default action of SIGHUP ends the process
}

}  // namespace terminal
