// The terminal host on a pseudo-terminal that the test holds itself, for the terminals that
// misbehave: one that goes away without a SIGHUP, and one that stops reading.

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
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/pty_child.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace std::chrono_literals;
using test_support::PtyChild;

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

// A terminal that answers the probe as kitty and tells of huge pixels: sizes beyond belief
// give the terminal's own characters and a note on the way out; a huge but believable
// text area gives the picture at the budget's scale. Either way the program runs to its end.
TEST(TerminalOnPty, KittyTerminalTellingHugeSizes) {
  struct Case {
    const char* name;
    std::string sizes;  // the size reports among the probe's replies
    std::string shown;  // what the screen shows
    std::string note;   // on standard error; "" for none
  };
  const Case cases[] = {
      {"a cell of 65536x65536", "\x1b[6;65536;65536t", "waiting",
       "sizes in pixels can't be used (cell 65536x65536)"},
      {"a text area of 65535x65535 and no cell", "\x1b[4;65535;65535t", "waiting",
       "sizes in pixels can't be used (text area 65535x65535)"},
      {"a text area of 32000x32000", "\x1b[4;32000;32000t", "s=5760,v=3200", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyChild child({ZARNE_TERMINAL_PROBE, "wait"});
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.ReadUntil("\x1b[c")) << "the probe's query";
    child.Send("\x1b_Gi=31313;OK\x1b\\" + c.sizes + "\x1b[?62;22c");
    ASSERT_TRUE(child.ReadUntil(c.shown)) << child.Output().substr(0, 400);
    child.Send("x");
    const int status = child.WaitStatus(5000ms, true);
    ASSERT_TRUE(status != -1 && WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    if (c.note.empty()) {
      EXPECT_EQ(child.Errors(), "");
    } else {
      EXPECT_NE(child.Errors().find(c.note), std::string::npos) << child.Errors();
      EXPECT_EQ(child.Output().find("\x1b_Ga="), std::string::npos) << "no picture is sent";
    }
  }
}

// libsixel is loaded when the sixel display draws its first picture, and not for kitty's
// (the loader's trace, LD_DEBUG=libs, of the child).
TEST(TerminalOnPty, LibsixelIsLoadedForTheSixelDisplayOnly) {
  struct Case {
    const char* name;
    std::string replies;  // the probe's answers: the sizes, kitty's and the attributes
    std::string drawn;    // the picture's first bytes
    bool loads_libsixel;
  };
  const Case cases[] = {
      {"sixel", "\x1b[6;20;10t\x1b[?62;4;22c", "\x1bP0;1;0", true},
      {"kitty", "\x1b_Gi=31313;OK\x1b\\\x1b[6;20;10t\x1b[?62;22c", "\x1b_Ga=", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test_support::TempDir trace("zarne-ld");
    ::setenv("LD_DEBUG", "libs", 1);
    ::setenv("LD_DEBUG_OUTPUT", trace.File("ld").c_str(), 1);
    PtyChild child({ZARNE_TERMINAL_PROBE, "wait"});
    ::unsetenv("LD_DEBUG");
    ::unsetenv("LD_DEBUG_OUTPUT");
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.ReadUntil("\x1b[c")) << "the probe's query";
    child.Send(c.replies);
    ASSERT_TRUE(child.ReadUntil(c.drawn)) << child.Output().substr(0, 400) << child.Errors();
    child.Send("x");
    ASSERT_NE(child.WaitStatus(5000ms, true), -1);
    std::string loaded;
    for (const auto& entry : std::filesystem::directory_iterator(trace.Path())) {
      std::ifstream in(entry.path());
      for (std::string line; std::getline(in, line);) {
        if (line.find("calling init: ") != std::string::npos) loaded += line + "\n";
      }
    }
    ASSERT_NE(loaded.find("libstdc++"), std::string::npos) << "the loader's trace is missing";
    EXPECT_EQ(loaded.find("libsixel") != std::string::npos, c.loads_libsixel) << loaded;
  }
}

}  // namespace
