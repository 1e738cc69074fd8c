// The terminal host on an art file of one long line of colour codes, which changes nothing
// on the screen: the key checks within the line find the program writing, not idle, so the
// host's naps for a program that only polls don't stretch the display. Run in a detached
// tmux server; the wait for the end prompt is a generous bound against that stretch (a nap
// at each check makes this file take about 12 s), not a measure of speed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/hostile/hostile_support.hpp"
#include "tests/viewer/viewer_fixture.hpp"

namespace hostile_test {
namespace {

using namespace std::chrono_literals;

std::string Output(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    ::pclose(pipe);
  }
  return out;
}

class TmuxServer {
 public:
  TmuxServer() : socket_("zarne-hostile-" + std::to_string(::getpid())) {}
  ~TmuxServer() { Run("kill-server"); }
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;

  std::string Run(const std::string& arguments) const {
    return Output("tmux -L " + socket_ + " -f /dev/null " + arguments + " 2>/dev/null");
  }
  std::string Screen() const { return Run("capture-pane -p -t t"); }
  bool WaitForScreen(const std::string& text, std::chrono::milliseconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

 private:
  std::string socket_;
};

TEST(TerminalLongLine, InvisibleLongLineReachesItsPromptWithoutNaps) {
  if (std::system("tmux -V > /dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux here";
  viewer_test::FixturePack pack;
  WriteRepeated(pack.Dir() / "SGR.ZAR", "\x1B[1;31m", 16 * kMiB);
  const TmuxServer tmux;
  tmux.Run("new-session -d -x 80 -y 25 -s t 'cd \"" + pack.Dir().string() + "\" && exec \"" +
           ZARNE_BINARY + "\"'");
  ASSERT_TRUE(tmux.WaitForScreen("ViEWeR", 10s)) << tmux.Screen();

  tmux.Run("send-keys -t t Enter");

  EXPECT_TRUE(tmux.WaitForScreen("[P] - Pause", 6s)) << tmux.Screen();
  tmux.Run("send-keys -t t Enter");
  EXPECT_TRUE(tmux.WaitForScreen("ViEWeR", 10s)) << tmux.Screen();
}

}  // namespace
}  // namespace hostile_test
