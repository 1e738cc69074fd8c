// The graphics probe on a real terminal session: the test process opens a pseudo-terminal,
// a child takes it as its terminal (TerminalSession) and asks it through the terminal
// host's own channel, and the test plays the terminal: one that answers (kitty graphics,
// sixel, its cell size, its image limit), one that refuses, one that stays silent. And the
// bytes that remove a picture, written on the way out by a signal.

#include "hosts/terminal/session_probe_channel.hpp"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <sstream>
#include <string>

#include "hosts/pixels/graphics_probe.hpp"

namespace pixels_test {
namespace {

// In the child: the probe's findings as one line on `fd`.
[[noreturn]] void ProbeAndReport(int fd) {
  std::string line = "no session\n";
  try {
    terminal::TerminalSession session;
    terminal::SessionProbeChannel channel(session);
    const pixels::GraphicsSupport s = pixels::ProbeGraphics(channel);
    std::ostringstream out;
    out << s.answered << ' ' << s.sixel << ' ' << s.kitty << ' ' << s.cell_width_px << 'x'
        << s.cell_height_px << ' ' << s.sixel_max_width_px << 'x' << s.sixel_max_height_px << " ["
        << s.other_input << "]\n";
    line = out.str();
  } catch (...) {
  }
  [[maybe_unused]] const ssize_t ignored = write(fd, line.data(), line.size());
  _exit(0);
}

// Reads from the terminal's side until the query's fence has come (or the child is gone).
std::string ReadQuery(int master) {
  std::string got;
  std::array<char, 512> buffer{};
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (got.find("\x1B[c") == std::string::npos && std::chrono::steady_clock::now() < end) {
    const ssize_t n = read(master, buffer.data(), buffer.size());
    if (n <= 0) break;
    got.append(buffer.data(), static_cast<std::size_t>(n));
  }
  return got;
}

std::string RunProbe(const std::string& answer) {
  std::array<int, 2> report{};
  if (pipe(report.data()) != 0) return "no pipe";
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return "no pty";
  if (pid == 0) {
    close(report[0]);
    ProbeAndReport(report[1]);
  }
  close(report[1]);
  const std::string query = ReadQuery(master);
  EXPECT_NE(query.find(pixels::GraphicsQuery()), std::string::npos) << "the query went out whole";
  if (!answer.empty()) {
    [[maybe_unused]] const ssize_t ignored = write(master, answer.data(), answer.size());
  }
  std::string line;
  std::array<char, 256> buffer{};
  ssize_t n = 0;
  while ((n = read(report[0], buffer.data(), buffer.size())) > 0) {
    line.append(buffer.data(), static_cast<std::size_t>(n));
  }
  // The child's restore output may still wait in the pty; drain it so that it can exit.
  std::array<char, 512> sink{};
  while (waitpid(pid, nullptr, WNOHANG) == 0) {
    if (read(master, sink.data(), sink.size()) <= 0) break;
  }
  waitpid(pid, nullptr, 0);
  close(master);
  close(report[0]);
  return line;
}

TEST(SessionProbe, TerminalsThatAnswerRefuseOrStaySilent) {
  const std::string kitty_ok = "\x1B_Gi=" + std::to_string(pixels::kKittyQueryId) + ";OK\x1B\\";
  const std::string kitty_no =
      "\x1B_Gi=" + std::to_string(pixels::kKittyQueryId) + ";ENOTSUP:no\x1B\\";
  struct Case {
    const char* name;
    std::string answer;
    const char* want;
  };
  const Case cases[] = {
      {"answers all", kitty_ok + "\x1B[6;20;10t\x1B[4;500;800t\x1B[?2;0;2000;1500Sx\x1B[?62;4;22c",
       "1 1 1 10x20 2000x1500 [x]\n"},
      {"refuses", kitty_no + "\x1B[?2;3;0S\x1B[?62;22c", "1 0 0 0x0 0x0 []\n"},
      {"silent", "", "0 0 0 0x0 0x0 []\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunProbe(c.answer), c.want);
  }
}

TEST(SessionProbe, LeaveBytesGoOutWhenASignalEndsTheSession) {
  const std::string leave = "\x1B_Ga=d,d=I,q=2,i=7\x1B\\";
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    terminal::TerminalSession session;
    session.SetLeaveBytes(leave);
    session.Write("\x1B_Ga=T,m=1;AAAA");  // a command cut off by the signal
    std::raise(SIGTERM);
    _exit(0);
  }
  std::string got;
  std::array<char, 512> buffer{};
  ssize_t n = 0;
  while ((n = read(master, buffer.data(), buffer.size())) > 0) {
    got.append(buffer.data(), static_cast<std::size_t>(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  const std::size_t at = got.find("\x18" + leave);
  ASSERT_NE(at, std::string::npos) << "a CAN, then the picture's removal";
  EXPECT_NE(got.find("\x1B[?1049l", at), std::string::npos) << "then the main screen back";
}

}  // namespace
}  // namespace pixels_test
