// The terminal host end to end: zarneview and a small probe program run in a detached
// tmux session of 80x25; keys go in with send-keys, the screen comes out with
// capture-pane, and the terminal settings (stty -g in the pane) are compared before and
// after each run.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/layers.hpp"
#include "tests/support/run_binary.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace std::chrono_literals;
using test_support::ShellQuote;

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    pclose(pipe);
  }
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool HaveTmux() { return std::system("tmux -V > /dev/null 2>&1") == 0; }

// One detached tmux server with one session of 80x25, in a fresh directory.
class TmuxPane {
 public:
  // `command` runs in the pane in the directory, between two stty -g; its exit status
  // goes to the file "rc", then the pane stays open.
  explicit TmuxPane(const std::string& command, const std::string& before_command = "") {
    socket_ = "zarne-test-" + std::to_string(getpid()) + "-" + std::to_string(++count_);
    std::ofstream script(dir_ + "/run.sh");
    script << "cd " << ShellQuote(dir_) << "\n"
           << "export COLORTERM=truecolor\n"
           << before_command << "\n"
           << "stty -g > before\n"
           << command << "\n"
           << "echo $? > rc.tmp; mv rc.tmp rc\n"
           << "stty -g > after\n"
           << "exec sleep 600\n";
  }
  ~TmuxPane() { Tmux("kill-server"); }

  const std::string& Dir() const { return dir_; }
  void Start(int columns = 80, int rows = 25) {
    Tmux("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " -s t " +
         ShellQuote("sh " + dir_ + "/run.sh"));
  }
  std::string Tmux(const std::string& arguments) const {
    return Output("tmux -L " + socket_ + " -f /dev/null " + arguments + " 2>/dev/null");
  }
  std::string Screen(bool colours = false) const {
    return Tmux(std::string("capture-pane -p ") + (colours ? "-e " : "") + "-t t");
  }
  std::string Format(const std::string& format) const {
    std::string value = Tmux("display -p -t t " + ShellQuote(format));
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }
  // Each key on its own, a little apart, so that an Esc is not read as the start of the
  // next key's sequence.
  void Keys(const std::vector<std::string>& keys) const {
    for (const std::string& key : keys) {
      Tmux("send-keys -t t " + key);
      std::this_thread::sleep_for(80ms);
    }
  }
  bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(20ms);
    }
    return done();
  }
  bool WaitForScreen(const std::string& text) const {
    return WaitFor([&] { return Screen().find(text) != std::string::npos; });
  }
  // The program's exit status once it ended, or -1.
  int ExitStatus() const {
    if (!WaitFor([&] { return access((dir_ + "/rc").c_str(), F_OK) == 0; })) return -1;
    return std::atoi(ReadFile(dir_ + "/rc").c_str());
  }
  bool SettingsKept() const {
    WaitFor([&] { return !ReadFile(dir_ + "/after").empty(); });
    const std::string before = ReadFile(dir_ + "/before");
    return !before.empty() && before == ReadFile(dir_ + "/after");
  }
  int Pid() const {
    WaitFor([&] { return !ReadFile(dir_ + "/pid").empty(); });
    return std::atoi(ReadFile(dir_ + "/pid").c_str());
  }

 private:
  static inline int count_ = 0;
  test_support::TempDir scratch_{"zarne-terminal"};
  std::string dir_ = scratch_.Str();
  std::string socket_;
};

#define REQUIRE_TMUX()                               \
  do {                                               \
    if (!HaveTmux()) GTEST_SKIP() << "no tmux here"; \
  } while (false)

const std::string kProbe = ZARNE_TERMINAL_PROBE;

TEST(TerminalInTmux, ShowDrawsTheFileThenAnyKeyEnds) {
  REQUIRE_TMUX();
  TmuxPane pane(ShellQuote(ZARNE_BINARY) + " --show art.ans");
  // Colour, code page 437 glyphs, and sequences that would retitle the terminal, set its
  // clipboard, turn on mouse reports and bracketed paste, or leave its alternate screen.
  std::ofstream(pane.Dir() + "/art.ans", std::ios::binary)
      << "\x1b[1;31mRED\x1b[0m plain \xdb\xb0\x01\r\n"
      << "\x1b]0;PWNED\x07\x1b]52;c;ZXZpbA==\x07\x1b[?1000h\x1b[?2004h\x1b[?1049l"
      << "\x1b[5;3Hrow five\x1a after the end";
  pane.Start();
  ASSERT_TRUE(pane.WaitForScreen("row five")) << pane.Screen();
  const std::string screen = pane.Screen();
  std::vector<std::string> rows;
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  ASSERT_GE(rows.size(), 5u) << screen;
  EXPECT_EQ(rows[0], "RED plain \u2588\u2591\u263a") << screen;
  EXPECT_EQ(rows[4], "  row five") << screen;
  EXPECT_EQ(screen.find("after the end"), std::string::npos);
  EXPECT_NE(pane.Screen(true).find("38;2;255;85;85"), std::string::npos) << "bright red";
  EXPECT_EQ(pane.Format("#{alternate_on} #{mouse_any_flag}"), "1 0");
  EXPECT_NE(pane.Format("#{pane_title}"), "PWNED");
  pane.Keys({"Space"});
  EXPECT_EQ(pane.ExitStatus(), 0);
  EXPECT_TRUE(pane.SettingsKept());
  EXPECT_EQ(pane.Format("#{alternate_on} #{cursor_flag} #{mouse_any_flag}"), "0 1 0");
  EXPECT_NE(pane.Format("#{pane_title}"), "PWNED");
}

// Several files: a key other than Enter or Space leaves the first on the screen, Enter and
// Space draw the next, and the last waits for any key, as one file does; Esc ends them all
// at once.
TEST(TerminalInTmux, ShowOfSeveralFilesGoesOnAtEnterAndEndsAtEsc) {
  REQUIRE_TMUX();
  for (const char* last_key : {"Space", "Escape"}) {
    TmuxPane pane(ShellQuote(ZARNE_BINARY) + " --show one.ans two.ans three.ans");
    for (const char* name : {"one", "two", "three"}) {
      std::ofstream(pane.Dir() + "/" + name + ".ans") << "file " << name << "\r\n";
    }
    pane.Start();
    ASSERT_TRUE(pane.WaitForScreen("file one")) << pane.Screen();
    pane.Keys({"x", "Enter"});
    ASSERT_TRUE(pane.WaitForScreen("file two")) << pane.Screen();
    EXPECT_EQ(pane.Screen().find("file one"), std::string::npos) << pane.Screen();
    pane.Keys({last_key});
    if (std::string_view(last_key) == "Space") {
      ASSERT_TRUE(pane.WaitForScreen("file three")) << pane.Screen();
      pane.Keys({"x"});
    }
    EXPECT_EQ(pane.ExitStatus(), 0) << last_key;
    EXPECT_TRUE(pane.SettingsKept()) << last_key;
  }
}

// An endless file (here a link to /dev/zero) can be left while it is drawn: Esc ends the
// show, Ctrl-C the program.
TEST(TerminalInTmux, ShowOfAnEndlessFileCanBeLeft) {
  REQUIRE_TMUX();
  struct Case {
    const char* key;
    int status;
  };
  for (const Case c : {Case{"Escape", 0}, Case{"C-c", 255}}) {
    TmuxPane pane(ShellQuote(ZARNE_BINARY) + " --show endless.ans");
    ASSERT_EQ(symlink("/dev/zero", (pane.Dir() + "/endless.ans").c_str()), 0);
    pane.Start();
    ASSERT_TRUE(pane.WaitFor([&] { return pane.Format("#{alternate_on}") == "1"; })) << c.key;
    std::this_thread::sleep_for(200ms);
    pane.Keys({c.key});
    EXPECT_EQ(pane.ExitStatus(), c.status) << c.key;
    EXPECT_TRUE(pane.SettingsKept()) << c.key;
  }
}

// A Ctrl-C ends the viewer at once also while it only waits on the clock: in the start's
// flash and fade (the pane's output, recorded from the first byte, never reaches the
// fade's last grey), and in the closing animation, which would otherwise end with 0.
// Neither leaves the private layer.
TEST(TerminalInTmux, CtrlCDuringTheStartOrTheClosingAnimationEndsTheRunAtOnce) {
  REQUIRE_TMUX();
  const std::string kBrowserText = "ESC=Quit";
  const std::string kWhite = "\x1b[48;2;255;255;255m";  // the flash
  const std::string kLastGrey = "\x1b[48;2;4;4;4m";     // the fade's step before black
  for (const bool closing : {false, true}) {
    SCOPED_TRACE(closing ? "closing animation" : "start");
    const test_support::TempDir layers("zarne-layers");
    TmuxPane pane("while [ ! -e go ]; do sleep 0.01; done\n" + ShellQuote(ZARNE_BINARY),
                  "export TMPDIR=" + ShellQuote(layers.Str()) + "; unset XDG_RUNTIME_DIR");
    for (const auto& entry : std::filesystem::directory_iterator(ZARNE_DEMO_PACK)) {
      std::filesystem::copy_file(entry.path(), pane.Dir() + "/" + entry.path().filename().string());
    }
    const std::string sent = pane.Dir() + "/sent";
    pane.Start();
    pane.Tmux("pipe-pane -o -t t " + ShellQuote("cat >> " + ShellQuote(sent)));
    std::ofstream(pane.Dir() + "/go").close();
    if (closing) {
      ASSERT_TRUE(pane.WaitForScreen(kBrowserText)) << pane.Screen();
      pane.Keys({"Escape"});
      // The animation clears the screen first.
      ASSERT_TRUE(
          pane.WaitFor([&] { return pane.Screen().find(kBrowserText) == std::string::npos; }));
    } else {
      ASSERT_TRUE(pane.WaitFor([&] { return ReadFile(sent).find(kWhite) != std::string::npos; }));
    }
    pane.Keys({"C-c"});
    EXPECT_EQ(pane.ExitStatus(), 255);
    EXPECT_TRUE(pane.SettingsKept());
    EXPECT_TRUE(test_support::LayersUnder(layers.Path()).empty());
    if (!closing) {
      EXPECT_EQ(ReadFile(sent).find(kLastGrey), std::string::npos) << "the fade ran to its end";
    }
  }
}

TEST(TerminalInTmux, KeysArriveAsBiosCodes) {
  REQUIRE_TMUX();
  TmuxPane pane(ShellQuote(kProbe) + " keys");
  pane.Start();
  ASSERT_TRUE(pane.WaitForScreen("keys:"));
  pane.Keys({"Up", "Down", "Left", "Right", "F1", "F2", "Enter", "Escape", "Space", "BSpace", "M-d",
             "-l " + ShellQuote("\u00e9\u00e4"), "-l A"});
  ASSERT_TRUE(pane.WaitForScreen(" 65")) << pane.Screen();
  EXPECT_NE(pane.Screen().find("keys: 0 72 0 80 0 75 0 77 0 59 0 60 13 27 32 8 0 32 130 132 65"),
            std::string::npos)
      << pane.Screen();
  pane.Keys({"q"});
  EXPECT_EQ(pane.ExitStatus(), 0);
  EXPECT_TRUE(pane.SettingsKept());
}

// A burst of keys larger than the BIOS buffer (a pasted line) arrives whole: the keys that
// don't fit wait in the host until the program has read the others.
TEST(TerminalInTmux, APastedLineArrivesWhole) {
  REQUIRE_TMUX();
  TmuxPane pane(ShellQuote(ZARNE_BINARY) + " /ASSIGN");
  std::ofstream(pane.Dir() + "/ONE.ZAR") << "art";
  std::ofstream(pane.Dir() + "/TWO.ZAR") << "art";
  std::ofstream(pane.Dir() + "/ZARNE.TRN") << "";  // a pack, not art as found
  pane.Start();
  ASSERT_TRUE(pane.WaitForScreen("/Artist:")) << pane.Screen();
  pane.Keys({"Enter"});
  ASSERT_TRUE(pane.WaitForScreen("/Description:")) << pane.Screen();
  const std::string line = "forty-two characters typed all at once!!!";
  pane.Keys({"-l " + ShellQuote(line), "Enter"});
  // The whole line and its Enter arrived: the second file's question stands below it.
  const auto artist_questions = [&] {
    const std::string screen = pane.Screen();
    int count = 0;
    for (auto at = screen.find("/Artist:"); at != std::string::npos;
         at = screen.find("/Artist:", at + 1)) {
      ++count;
    }
    return count;
  };
  EXPECT_TRUE(pane.WaitFor([&] { return artist_questions() == 2; })) << pane.Screen();
  EXPECT_NE(pane.Screen().find("/Description: " + line), std::string::npos) << pane.Screen();
  pane.Keys({"Enter", "Enter"});
  EXPECT_EQ(pane.ExitStatus(), 0);
}

// Every way out gives the terminal back as it was; a stop and a run-time error leave the
// program's message on it.
TEST(TerminalInTmux, EveryWayOutRestoresTheTerminal) {
  REQUIRE_TMUX();
  struct Case {
    const char* name;
    const char* mode;
    const char* action;  // keys to send, or "kill -SIGNAL"
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"Ctrl-C is Ctrl-Break", "wait", "C-c", 255, ""},
      {"SIGTERM", "wait", "kill -TERM", 128 + SIGTERM, ""},
      {"SIGHUP", "wait", "kill -HUP", 128 + SIGHUP, ""},
      {"SIGINT from outside", "wait", "kill -INT", 128 + SIGINT, ""},
      {"a data file's stop", "stop", "", 1, "ZARNE.DAT not found!"},
      {"a run-time error", "error", "", 3, "Run-time error 2: File not found."},
      {"a fatal signal", "crash", "", 128 + SIGSEGV, ""},
  };
  for (const Case& c : cases) {
    TmuxPane pane(ShellQuote(kProbe) + " " + c.mode, "ulimit -c 0");
    pane.Start();
    const std::string action = c.action;
    if (!action.empty()) {
      ASSERT_TRUE(pane.WaitForScreen("waiting")) << c.name;
      if (action.rfind("kill", 0) == 0) {
        std::system((action + " " + std::to_string(pane.Pid())).c_str());
      } else {
        pane.Keys({action});
      }
    }
    EXPECT_EQ(pane.ExitStatus(), c.status) << c.name;
    EXPECT_TRUE(pane.SettingsKept()) << c.name;
    EXPECT_EQ(pane.Format("#{alternate_on} #{cursor_flag}"), "0 1") << c.name;
    const std::string screen = pane.Screen();
    if (*c.message != '\0') {
      EXPECT_NE(screen.find(c.message), std::string::npos) << c.name << "\n" << screen;
    }
    EXPECT_EQ(screen.find("screen text"), std::string::npos) << c.name << "\n" << screen;
  }
}

// Every signal whose default ends the process gives the terminal back first, then ends it
// as that signal does (with a core dump where the signal makes one).
TEST(TerminalInTmux, EveryEndingSignalRestoresTheTerminal) {
  REQUIRE_TMUX();
  const int signals[] = {SIGXFSZ, SIGXCPU,   SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,      SIGTRAP,
                         SIGSYS,  SIGVTALRM, SIGPROF, SIGQUIT, SIGIO,   SIGRTMIN + 3, SIGRTMAX};
  for (const int signal_number : signals) {
    const std::string name = "signal " + std::to_string(signal_number);
    TmuxPane pane(ShellQuote(kProbe) + " wait", "ulimit -c 0");
    pane.Start();
    ASSERT_TRUE(pane.WaitForScreen("waiting")) << name;
    std::system(
        ("kill -" + std::to_string(signal_number) + " " + std::to_string(pane.Pid())).c_str());
    EXPECT_EQ(pane.ExitStatus(), 128 + signal_number) << name;
    EXPECT_TRUE(pane.SettingsKept()) << name;
    EXPECT_EQ(pane.Format("#{alternate_on} #{cursor_flag}"), "0 1") << name;
  }
}

TEST(TerminalInTmux, SuspendGivesTheTerminalBackAndResumeTakesItAgain) {
  REQUIRE_TMUX();
  // A shell with job control: the program stops, the shell goes on, and fg continues it.
  TmuxPane pane("set -m\n" + ShellQuote(kProbe) +
                " wait\necho $? > stopped\nstty -g > during\nsleep 0.5\nfg");
  pane.Start();
  ASSERT_TRUE(pane.WaitForScreen("waiting"));
  pane.Keys({"C-z"});
  ASSERT_TRUE(pane.WaitFor([&] { return !ReadFile(pane.Dir() + "/during").empty(); }));
  EXPECT_EQ(ReadFile(pane.Dir() + "/stopped"), "148\n");
  EXPECT_EQ(ReadFile(pane.Dir() + "/during"), ReadFile(pane.Dir() + "/before"));
  EXPECT_EQ(pane.Format("#{alternate_on}"), "0");
  ASSERT_TRUE(pane.WaitFor([&] { return pane.Format("#{alternate_on}") == "1"; }));
  ASSERT_TRUE(pane.WaitForScreen("waiting")) << pane.Screen();
  pane.Keys({"x"});
  EXPECT_EQ(pane.ExitStatus(), 0);
  EXPECT_TRUE(pane.SettingsKept());
}

TEST(TerminalInTmux, TooSmallATerminalGetsANoticeUntilItIsLargeEnough) {
  REQUIRE_TMUX();
  TmuxPane pane(ShellQuote(kProbe) + " wait");
  pane.Start();
  ASSERT_TRUE(pane.WaitForScreen("waiting"));
  pane.Tmux("resize-window -t t -x 60 -y 20");
  ASSERT_TRUE(pane.WaitForScreen("needs at least 80x24")) << pane.Screen();
  EXPECT_EQ(pane.Screen().find("waiting"), std::string::npos);
  pane.Tmux("resize-window -t t -x 80 -y 25");
  ASSERT_TRUE(pane.WaitForScreen("waiting")) << pane.Screen();
  EXPECT_EQ(pane.Screen().find("needs at least"), std::string::npos);
  pane.Keys({"x"});
  EXPECT_EQ(pane.ExitStatus(), 0);
}

std::vector<std::string> Rows(const std::string& screen) {
  std::vector<std::string> rows;
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  return rows;
}

// The common default size: the screen's rows 2-25 on the terminal's 24, the keys as ever,
// and a note on the way out.
TEST(TerminalInTmux, AnEightyByTwentyFourTerminalShowsAllButTheNewsLine) {
  REQUIRE_TMUX();
  TmuxPane pane(ShellQuote(ZARNE_BINARY) + " " + ShellQuote(ZARNE_DEMO_PACK) + " 2> err");
  pane.Start(80, 24);
  ASSERT_TRUE(pane.WaitForScreen("ENTER-View")) << pane.Screen();
  std::this_thread::sleep_for(1000ms);  // the news line scrolls meanwhile, unseen
  std::vector<std::string> rows = Rows(pane.Screen());
  ASSERT_EQ(rows.size(), 24u) << pane.Screen();
  EXPECT_EQ(rows[0], std::string(20, ' ') +
                         "\u2584\u2584\u2584\u2584\u2584\u2584\u2584\u2584"
                         "\u2584\u2584\u2584   \u2584\u2584\u2584\u2584\u2584\u2584\u2584   "
                         "\u2584\u2584\u2584\u2584\u2584\u2584\u2584\u2584\u2584\u2584  "
                         "\u2584\u2584\u2584\u2584   \u2584\u2584\u2584\u2584 "
                         "\u2584\u2584\u2584\u2584\u2584\u2584\u2584\u2584\u2584\u2584\u2584")
      << "screen row 2 on top\n"
      << pane.Screen();
  EXPECT_NE(rows[2].find("ZARNE ViEWeR"), std::string::npos) << pane.Screen();  // screen row 4
  EXPECT_NE(rows[21].find("Artist ["), std::string::npos) << pane.Screen();     // row 23
  EXPECT_NE(rows[23].find("ESC=Quit"), std::string::npos) << pane.Screen();     // row 25
  const std::string first_info = rows[21];
  pane.Keys({"Down"});
  ASSERT_TRUE(pane.WaitFor([&] { return Rows(pane.Screen())[21] != first_info; })) << pane.Screen();
  pane.Keys({"Enter"});  // the piece, then its end prompt on row 25
  ASSERT_TRUE(pane.WaitFor(
      [&] { return Rows(pane.Screen())[23].find("ESC=Quit") == std::string::npos; }, 10000ms))
      << pane.Screen();
  pane.Keys({"Escape"});
  ASSERT_TRUE(pane.WaitForScreen("ESC=Quit")) << pane.Screen();
  pane.Keys({"Escape"});
  // The closing animation and the fade take a few seconds.
  pane.WaitFor([&] { return access((pane.Dir() + "/rc").c_str(), F_OK) == 0; }, 20000ms);
  EXPECT_EQ(pane.ExitStatus(), 0);
  EXPECT_TRUE(pane.SettingsKept());
  EXPECT_NE(ReadFile(pane.Dir() + "/err").find("the terminal had 24 rows"), std::string::npos)
      << ReadFile(pane.Dir() + "/err");
}

TEST(TerminalInTmux, KeysTypedWhileTheScreenIsTooSmallWaitUntilItShows) {
  REQUIRE_TMUX();
  TmuxPane pane(ShellQuote(kProbe) + " keys");
  pane.Start();
  ASSERT_TRUE(pane.WaitForScreen("keys:"));
  pane.Tmux("resize-window -t t -x 60 -y 20");
  ASSERT_TRUE(pane.WaitForScreen("needs at least 80x24")) << pane.Screen();
  pane.Keys({"a", "q"});  // q would end the probe
  std::this_thread::sleep_for(400ms);
  EXPECT_NE(access((pane.Dir() + "/rc").c_str(), F_OK), 0) << "the program got a key unseen";
  pane.Tmux("resize-window -t t -x 80 -y 25");
  EXPECT_EQ(pane.ExitStatus(), 0);
  EXPECT_TRUE(pane.SettingsKept());
}

TEST(TerminalInTmux, TheScreenStandsInTheMiddleOfALargerTerminalOrAtItsTopLeft) {
  REQUIRE_TMUX();
  struct Case {
    const char* align;  // nullptr: the default
    std::size_t row;    // where the first row shows, from 0
    std::string indent;
  };
  const Case cases[] = {
      {nullptr, 7, std::string(20, ' ')}, {"centre", 7, std::string(20, ' ')}, {"top-left", 0, ""}};
  for (const Case& c : cases) {
    const std::string align = c.align == nullptr ? "" : std::string(" --align ") + c.align;
    TmuxPane pane(ShellQuote(ZARNE_BINARY) + " --show art.ans" + align);
    std::ofstream(pane.Dir() + "/art.ans", std::ios::binary)
        << "FIRST\r\n\x1b[25;79HZ\x1b[2;3Hthird";
    pane.Start(120, 40);
    ASSERT_TRUE(pane.WaitForScreen("third")) << pane.Screen();
    std::vector<std::string> rows;
    std::istringstream lines(pane.Screen());
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    ASSERT_GT(rows.size(), c.row + 24) << pane.Screen();
    const char* name = c.align == nullptr ? "default" : c.align;
    EXPECT_EQ(rows[c.row], c.indent + "FIRST") << name;
    EXPECT_EQ(rows[c.row + 1], c.indent + "  third") << name;
    EXPECT_EQ(rows[c.row + 24], c.indent + std::string(78, ' ') + "Z") << name;
    pane.Keys({"Space"});
    EXPECT_EQ(pane.ExitStatus(), 0) << name;
  }
}

TEST(TerminalInTmux, BlinkModeDecidesWhatAttributeBitSevenSendsInEachColourMode) {
  REQUIRE_TMUX();
  // Yellow on blue with bit 7: blinking, steady or on the bright blue background.
  struct Case {
    const char* colours;
    const char* blink;
    std::string sent;  // in the first row as tmux gives it back
    std::string not_sent;
  };
  const Case cases[] = {
      {"truecolor", "blink", "\x1b[5m", "48;2;85;85;255"},
      {"truecolor", "steady", "48;2;0;0;170m", "\x1b[5m"},
      {"truecolor", "bright", "48;2;85;85;255m", "\x1b[5m"},
      {"256", "blink", "\x1b[5m", "48;5;63"},
      {"256", "steady", "48;5;19m", "\x1b[5m"},
      {"256", "bright", "48;5;63m", "\x1b[5m"},
      {"16", "blink", "\x1b[5m", "104"},
      {"16", "steady", "\x1b[44m", "\x1b[5m"},
      {"16", "bright", "\x1b[104m", "\x1b[5m"},
  };
  for (const Case& c : cases) {
    TmuxPane pane(ShellQuote(ZARNE_BINARY) + " --show art.ans --colors " + c.colours + " --blink " +
                  c.blink);
    std::ofstream(pane.Dir() + "/art.ans", std::ios::binary) << "\x1b[5;33;44mBLINK\x1b[0m";
    pane.Start();
    const std::string what = std::string(c.colours) + " " + c.blink;
    ASSERT_TRUE(pane.WaitForScreen("BLINK")) << what;
    const std::string screen = pane.Screen(true);
    const std::string first_row = screen.substr(0, screen.find('\n'));
    EXPECT_NE(first_row.find(c.sent), std::string::npos) << what << ": " << first_row;
    EXPECT_EQ(first_row.find(c.not_sent), std::string::npos) << what << ": " << first_row;
    pane.Keys({"Space"});
    EXPECT_EQ(pane.ExitStatus(), 0) << what;
  }
}

TEST(TerminalInTmux, PageUpLooksBackAndAnyOtherKeyReturnsAndReachesTheProgram) {
  REQUIRE_TMUX();
  TmuxPane pane(ShellQuote(ZARNE_BINARY) + " --show art.ans");
  std::ofstream art(pane.Dir() + "/art.ans", std::ios::binary);
  for (int i = 1; i <= 100; ++i) art << "line " << i << "\r\n";
  art.close();
  pane.Start();
  ASSERT_TRUE(pane.WaitForScreen("line 100")) << pane.Screen();
  pane.Keys({"PPage"});
  ASSERT_TRUE(pane.WaitForScreen("Look back, rows 54-77 of 101")) << pane.Screen();
  EXPECT_EQ(pane.Screen().substr(0, 8), "line 54\n");
  pane.Keys({"S-Home"});
  ASSERT_TRUE(pane.WaitForScreen("rows 1-24 of 101")) << pane.Screen();
  pane.Keys({"S-End"});
  ASSERT_TRUE(pane.WaitFor([&] { return pane.Screen().find("Look back") == std::string::npos; }));
  pane.Keys({"S-PPage"});
  ASSERT_TRUE(pane.WaitForScreen("Look back")) << pane.Screen();
  pane.Keys({"x"});  // leaves the view and ends --show
  EXPECT_EQ(pane.ExitStatus(), 0);
  EXPECT_TRUE(pane.SettingsKept());
}

}  // namespace
