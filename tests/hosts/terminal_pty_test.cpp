// The terminal host on a pseudo-terminal that the test holds itself, for the terminals that
// misbehave: one that goes away without a SIGHUP, and one that stops reading.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.hpp"

namespace {

using namespace std::chrono_literals;

// A program on the slave side of a new pty, in a session of its own that has no
// controlling terminal (as under setsid), so that no SIGHUP comes when the master closes.
class PtyChild {
 public:
  explicit PtyChild(const std::vector<std::string>& argv) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    const std::string slave = ::ptsname(master_);
    const winsize size{25, 80, 0, 0};
    ::ioctl(master_, TIOCSWINSZ, &size);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const std::string dir = dir_.Str();  // the child only makes async-signal-safe calls
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
      if (fd < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
      ::dup2(fd, 0);
      ::dup2(fd, 1);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
  }
  ~PtyChild() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    CloseMaster();
  }

  bool Started() const { return master_ >= 0 && pid_ > 0; }
  const test_support::TempDir& Dir() const { return dir_; }
  pid_t Pid() const { return pid_; }
  int Master() const { return master_; }
  void CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  // Reads what the program writes until `text` came, for at most five seconds.
  bool ReadUntil(const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < end && output_.find(text) == std::string::npos) {
      char buffer[4096];
      const ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got > 0) {
        output_.append(buffer, static_cast<std::size_t>(got));
      } else {
        std::this_thread::sleep_for(10ms);
      }
    }
    return output_.find(text) != std::string::npos;
  }

  // The wait status once the program ended within `limit`; -1 when it didn't.
  int WaitStatus(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return status;
      }
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }

 private:
  test_support::TempDir dir_{"zarne-pty"};
  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  std::string output_;
};

bool EndedBy(int status, int signal_number) {
  return status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == signal_number;
}

// The terminal goes away and nothing says so but poll: the host ends as on SIGHUP instead
// of polling the hang-up for ever.
TEST(TerminalOnPty, ATerminalGoneWithoutSighupEndsAsOnSighup) {
  PtyChild child({ZARNE_TERMINAL_PROBE, "wait"});
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(child.ReadUntil("waiting"));
  child.CloseMaster();
  const int status = child.WaitStatus(5000ms);
  EXPECT_TRUE(EndedBy(status, SIGHUP)) << "wait status " << status;
}

// A terminal that takes no more output (a full pty) can't keep SIGTERM from ending the
// program: the leaving sequences are given up after a short while, the settings come back.
TEST(TerminalOnPty, SigtermEndsTheProgramThoughTheTerminalDoesntRead) {
  PtyChild child({ZARNE_TERMINAL_PROBE, "flood"});
  ASSERT_TRUE(child.Started());
  // Whole new screens fill the pty's buffer, which this test never reads, in well under a
  // second; then the program blocks in its write.
  std::this_thread::sleep_for(1500ms);
  ::kill(child.Pid(), SIGTERM);
  const int status = child.WaitStatus(5000ms);
  EXPECT_TRUE(EndedBy(status, SIGTERM)) << "wait status " << status;
  // A new pty's settings: line editing, echo and signal keys, all off in raw mode.
  termios after{};
  ASSERT_EQ(::tcgetattr(child.Master(), &after), 0);
  constexpr tcflag_t kCooked = ICANON | ECHO | ISIG;
  EXPECT_EQ(after.c_lflag & kCooked, kCooked);
  EXPECT_NE(after.c_iflag & ICRNL, 0u);
}

}  // namespace
