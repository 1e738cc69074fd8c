#pragma once
// A program on a pseudo-terminal that the test holds itself: what it writes is read back,
// what a terminal would answer is sent to it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.hpp"

namespace test_support {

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
    const std::string errors = dir + "/stderr";
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
      if (fd < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
      ::dup2(fd, 0);
      ::dup2(fd, 1);
      const int error_file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(error_file, 2);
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

  void Send(const std::string& bytes) {
    EXPECT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  const std::string& Output() const { return output_; }
  // What the program wrote on its standard error.
  std::string Errors() const {
    std::string text;
    if (FILE* file = std::fopen((dir_.Str() + "/stderr").c_str(), "r")) {
      char buffer[4096];
      std::size_t got = 0;
      while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
      std::fclose(file);
    }
    return text;
  }

  // Reads what the program writes until `text` came, for at most five seconds.
  bool ReadUntil(const std::string& text) {
    return ReadUntil(
        [&](const std::string& output) { return output.find(text) != std::string::npos; },
        std::chrono::seconds(5));
  }
  // Reads what the program writes until `done` holds for all it wrote so far, for at most
  // `limit`.
  bool ReadUntil(const std::function<bool(const std::string&)>& done,
                 std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    bool met = done(output_);
    while (!met && std::chrono::steady_clock::now() < end) {
      pollfd output{master_, POLLIN, 0};
      if (::poll(&output, 1, 50) <= 0 || (output.revents & POLLIN) == 0) continue;
      char buffer[65536];
      const ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got > 0) {
        output_.append(buffer, static_cast<std::size_t>(got));
        met = done(output_);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    return met;
  }

  // The wait status once the program ended within `limit`; -1 when it didn't. With
  // `reading`, what the program writes meanwhile is read (a terminal that keeps up).
  int WaitStatus(std::chrono::milliseconds limit, bool reading = false) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return status;
      }
      pollfd output{master_, POLLIN, 0};
      if (reading && ::poll(&output, 1, 10) > 0 && (output.revents & POLLIN) != 0) {
        char buffer[65536];
        const ssize_t got = ::read(master_, buffer, sizeof buffer);
        if (got > 0) output_.append(buffer, static_cast<std::size_t>(got));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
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

}  // namespace test_support
