#pragma once
// The core of the hosts that show the machine on a real screen (a terminal, a window): it
// plays the three roles, on the real clock, and owns what such hosts share. A host adds
// only how it draws and where its keys come from.
//
// The present policy: a picture is drawn when the program waits and the machine changed
// since the last picture (its change count moved, or the host says the picture would
// look different now, as at a blink phase): before every delay, retrace wait and key
// wait, and at most once a retrace (1/70 s) at single keyboard polls, while the program
// writes without waiting, and while it waits for keys. Waits block in the kernel, so a
// waiting program costs no CPU; a program that only polls the keyboard, with the machine
// unchanged and little written between its polls, naps a few milliseconds inside each
// poll (IdlePolls). A delay or a retrace wait looks at the input between slices of its
// sleep: a break (Ctrl-Break, the window closed) ends the run there at once, as it would
// at a key read; other keys wait for the program. Keys wait in a KeyQueue beyond the BIOS
// buffer's 15. After a stop or a run-time error the program's last text is its end
// message (OutputTail).
//
// Looking back (LookBack): the host's look-back keys move a view over the rows kept above
// the screen, and never reach the program. While the view is up the program is held at
// its next wait and its clock stands: the time looked back is taken out of the clock, so a
// piece drawn at a slow speed goes on where it was. Esc and q return to the live screen
// and go no further; any other key (or a break) returns to the live screen and then
// reaches the program.

#include <cstdint>
#include <span>
#include <string>

#include "hosts/common/idle_polls.hpp"
#include "hosts/common/key_queue.hpp"
#include "hosts/common/look_back.hpp"
#include "hosts/common/output_tail.hpp"
#include "hosts/common/real_clock.hpp"
#include "platform/host.hpp"
#include "platform/pc.hpp"

namespace host_common {

class ScreenHost : public platform::Host {
 public:
  // The program's clock: the real clock less the time spent looking back.
  std::uint64_t NowMicros() final { return clock_.NowMicros() - held_micros_; }
  std::uint64_t TimeOfDayMicros() final { return RealClock::TimeOfDayMicros(); }
  void SleepUntil(std::uint64_t deadline_micros) final;
  void WaitForKeys(platform::Keyboard& keyboard, std::uint64_t deadline_micros) final;
  void Attach(const platform::Pc& pc) final { pc_ = &pc; }
  void AfterOutput(std::span<const std::uint8_t> bytes) final;
  void Present() final;

  // What the program wrote for its end (see OutputTail).
  std::string EndMessage() const { return tail_.Message(); }

  // The platform's break check while the host shows the machine (RunOnScreen installs
  // it): whether a Ctrl-Break (or a close of the window) has come. It looks at the input
  // without waiting, at most once every kBreakLookMicros, and keeps the keys it finds for
  // the program; long work asks it between its steps, and a sleep between its slices (a
  // break ends the sleep at once, and the Pc ends the run).
  static constexpr std::uint64_t kBreakLookMicros = 10'000;
  bool BreakAsked();

 protected:
  // --- what a host adds (its times are the host's, HostNowMicros)
  // Draws the machine as it stands at `now_micros`, with the cells of ShownCells and the
  // cursor only where CursorShown; false when the picture could not be shown (nowhere to
  // show it now), so that the next chance draws again.
  virtual bool Draw(const platform::Pc& pc, std::uint64_t now_micros) = 0;
  // Takes what has arrived: keys into `keys`, the host's own input events acted on.
  virtual void TakeInput(std::uint64_t now_micros, KeyQueue& keys) = 0;
  // Blocks until input may have arrived or the clock reads `wake_micros` (kForever: no
  // end; not later than now: only a look).
  virtual void WaitForInput(std::uint64_t now_micros, std::uint64_t wake_micros) = 0;
  // Looks at the input without waiting, for a break check (TakeInput follows).
  virtual void LookForInput(std::uint64_t now_micros) { WaitForInput(now_micros, now_micros); }
  // Acts on what the screen itself noted (a resize, a resume); at waits and while the
  // program writes, and when a signal cut a sleep short.
  virtual void TakeScreenEvents() {}
  // Whether the picture would look different at `now_micros` than the last one drawn, the
  // machine unchanged (a blink phase), and when that may next happen (kForever: never).
  virtual bool LookChanged(std::uint64_t /*now_micros*/) const { return false; }
  virtual std::uint64_t NextLookChangeMicros(std::uint64_t /*now_micros*/) const {
    return platform::kForever;
  }
  // Whether keys are held back from the program now (the screen can't show it).
  virtual bool HoldsKeys() const { return false; }
  // How long an idle poll naps (a key that arrives ends the nap at once).
  virtual std::uint64_t IdleNapMicros() const { return IdlePolls::kNapMicros; }

  // --- for the host
  // Draws at once, changed or not (the screen lost its picture).
  void Redraw();
  // Whether a picture is on the screen.
  bool Drawn() const { return drawn_; }
  const platform::Pc* Machine() const { return pc_; }
  // The host's own clock, which runs on while the program is held.
  std::uint64_t HostNowMicros() const { return clock_.NowMicros(); }
  // One of the look-back keys, in the order of the keys that TakeInput gives.
  void TakeLookBackKey(LookBackKey key);
  // What the screen shows: the machine's cells, or the view looked back at, where the
  // cursor doesn't show.
  const platform::ScreenBuffer& ShownCells() const;
  bool CursorShown() const { return !look_.Active(); }

 private:
  bool RetracePassed(std::uint64_t now_micros) const;
  void DrawIfChanged(std::uint64_t now_micros);
  void DrawNow(std::uint64_t now_micros);
  std::uint64_t Changes() const;
  // After TakeInput: a key since the view came up returns to the live screen; a moved
  // view is drawn.
  void AfterInput(std::uint64_t now_micros);
  // While the view is up: waits for input and shows the view, then takes the time held
  // out of the program's clock. Returns whether it held.
  bool HoldWhileLookingBack();
  void Deliver(platform::Keyboard& keyboard);

  RealClock clock_;
  OutputTail tail_;
  IdlePolls idle_;
  KeyQueue keys_;
  const platform::Pc* pc_ = nullptr;
  bool drawn_ = false;
  std::uint64_t shown_changes_ = 0;
  std::uint64_t last_frame_micros_ = 0;
  LookBack look_;
  platform::ScreenBuffer view_;   // the cells of the view while it is up
  std::uint64_t look_moves_ = 0;  // moves as the view comes, moves or goes
  std::uint64_t shown_look_moves_ = 0;
  std::uint64_t keys_at_look_ = 0;         // the key queue's count when the view last moved
  std::uint64_t held_micros_ = 0;          // the time the program was held, in all
  std::uint64_t break_looked_micros_ = 0;  // when BreakAsked last looked at the input
};

// How a session on a real screen ended: its exit code, and the program's message to print
// once the screen is given back (after a stop with 1 or 2, or a run-time error).
struct ScreenRunResult {
  int exit_code = platform::kExitNormal;
  std::string message;
};

// Runs `program` on a new machine in the current directory, shown by `host`. With
// `wait_for_key_at_end`, a normal end waits for one key (or a Ctrl-Break) before the
// screen is given back (--show).
ScreenRunResult RunOnScreen(ScreenHost& host, const platform::ProgramFn& program,
                            bool wait_for_key_at_end);

// Prints the message where the user started the program and returns the exit code.
int FinishRun(const ScreenRunResult& result);

}  // namespace host_common
