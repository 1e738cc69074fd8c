#pragma once
// A program run as a child with the slow-calls shim preloaded (slow_calls.cpp): it is held
// at its first fsync or rename of a file named as `match` says, so that a test can send it
// a signal while that file stands half done. Standard input from /dev/null, both outputs
// to files; the private layer in `layers` ($TMPDIR).

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.hpp"

namespace test_support {

class SlowedChild {
 public:
  SlowedChild(std::vector<std::string> argv, const std::filesystem::path& dir,
              const std::string& match, const std::filesystem::path& layers)
      : scratch_("zarne-slowed") {
    const std::string note = scratch_.File("note");
    const std::string out = scratch_.File("out");
    pid_ = ::fork();
    if (pid_ != 0) return;
    ::setenv("LD_PRELOAD", ZARNE_SLOW_CALLS, 1);
    ::setenv("ZARNE_SLOW_NOTE", note.c_str(), 1);
    ::setenv("ZARNE_SLOW_MATCH", match.c_str(), 1);
    // A sanitizer's runtime would refuse to start behind a preloaded library.
    const char* asan = ::getenv("ASAN_OPTIONS");
    const std::string asan_options =
        std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
    ::setenv("ASAN_OPTIONS", asan_options.c_str(), 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", layers.c_str(), 1);
    const int null_fd = ::open("/dev/null", O_RDONLY);
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (null_fd < 0 || out_fd < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(out_fd, STDOUT_FILENO);
    ::dup2(out_fd, STDERR_FILENO);
    std::vector<char*> words;
    for (std::string& word : argv) words.push_back(word.data());
    words.push_back(nullptr);
    ::execv(words[0], words.data());
    ::_exit(127);
  }
  ~SlowedChild() {
    if (pid_ > 0 && status_ == -1) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  SlowedChild(const SlowedChild&) = delete;
  SlowedChild& operator=(const SlowedChild&) = delete;

  // The path of the file the child is held at, once it is held (within 30 s); empty when
  // it ended or was never held.
  std::string HeldAt() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
      if (scratch_.Has("note")) return scratch_.Get("note");
      if (::waitpid(pid_, &status_, WNOHANG) == pid_) return {};
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
  }
  // Sends `signal_number` and returns the child's wait status.
  int Signal(int signal_number) {
    if (status_ == -1) {
      ::kill(pid_, signal_number);
      while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
      }
    }
    return status_;
  }
  // What the child wrote to its outputs.
  std::string Output() const { return scratch_.Get("out"); }

 private:
  TempDir scratch_;
  pid_t pid_ = -1;
  int status_ = -1;
};

}  // namespace test_support
