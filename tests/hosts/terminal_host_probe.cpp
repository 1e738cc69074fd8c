// A small program run by the terminal host, for the end-to-end tests (tmux, a pty) and for
// measuring the host's idle cost: `terminal_host_probe MODE`, with the process id written
// to the file "pid" in the current directory first.

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "hosts/terminal/terminal_host.hpp"
#include "platform/pc.hpp"

namespace {

using platform::Pc;

// Shows the code of every key read, an extended key as "0 scan"; 'q' ends.
void EchoKeys(Pc& pc) {
  pc.Write("keys:");
  for (;;) {
    const std::uint8_t code = pc.ReadKey();
    if (code == 'q') return;
    pc.Write(" " + std::to_string(code));
  }
}

// A key loop that only polls, with nothing else to do between polls.
void PollOnly(Pc& pc) {
  pc.Write("polling");
  while (!pc.KeyPressed()) pc.Write("\x1b[u");
  pc.ReadKey();
}

// A news line moving one cell a step, paced by a bounded keyboard poll.
void Scroll(Pc& pc) {
  const std::string news = "The news of the day, moving along the top row one cell a step.   ";
  for (std::size_t step = 0; !pc.KeyPressed(); ++step) {
    std::string line = "\x1b[0;36m";
    for (int i = 0; i < 80; ++i)
      line.push_back(news[(step + static_cast<std::size_t>(i)) % news.size()]);
    pc.GotoXY(1, 1);
    pc.Write(line);
    pc.PollKeyboard(3500);
  }
  pc.ReadKey();
}

// Every cell changes at every step, in changing colours: frames as large as they get, as
// often as the host draws them, for a terminal that can't keep up.
void Flood(Pc& pc) {
  for (int step = 0;; ++step) {
    std::string screen = "\x1b[H";
    for (int i = 0; i < 80 * 24; ++i) {
      screen += "\x1b[" + std::to_string(30 + (i + step) % 8) + "m";
      screen.push_back(static_cast<char>('A' + (i + step) % 26));
    }
    pc.Write(screen);
    pc.Delay(15);
  }
}

platform::ProgramFn Program(std::string_view mode) {
  if (mode == "keys") return EchoKeys;
  if (mode == "poll") return PollOnly;
  if (mode == "scroll") return Scroll;
  if (mode == "flood") return Flood;
  if (mode == "wait")
    return [](Pc& pc) {
      pc.Write("\x1b[1;33mwaiting");
      pc.ReadKey();
    };
  if (mode == "stop")
    return [](Pc& pc) {
      pc.Write("\x1b[2J\x1b[5;5Hsome screen text");
      pc.Delay(50);
      pc.WriteLine("ZARNE.DAT not found!");
      platform::Halt(1);
    };
  if (mode == "error")
    return [](Pc& pc) {
      pc.Write("screen text");
      pc.Delay(50);
      platform::RaiseRunTimeError(platform::error::kFileNotFound);
    };
  if (mode == "crash")
    return [](Pc& pc) {
      pc.Write("about to fail");
      pc.Delay(100);
      std::raise(SIGSEGV);
    };
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const platform::ProgramFn program = Program(argc > 1 ? argv[1] : "");
  if (!program) {
    std::fputs("usage: terminal_host_probe keys|poll|scroll|flood|wait|stop|error|crash\n", stderr);
    return 2;
  }
  if (FILE* pid = std::fopen("pid", "w")) {
    std::fprintf(pid, "%d\n", static_cast<int>(getpid()));
    std::fclose(pid);
  }
  return terminal::Run({}, program);
}
