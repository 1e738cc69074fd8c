// The core of the real-screen hosts, with a screen that only counts its pictures and a
// keyboard that types what the test gives it: when a wait draws, the keys beyond the BIOS
// buffer, the end message and the wait for a key at the end.
#include "hosts/common/screen_host.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/program_end.hpp"

namespace host_common {
namespace {

using platform::BiosKey;
using platform::OrdinaryKey;
using platform::Pc;

class CountingHost final : public ScreenHost {
 public:
  bool screen_takes_pictures = true;
  int pictures = 0;
  std::vector<BiosKey> typed;  // arrives all at once, at the next look at the input
  bool break_typed = false;

 private:
  bool Draw(const Pc& /*pc*/, std::uint64_t /*now_micros*/) override {
    ++pictures;
    return screen_takes_pictures;
  }
  void TakeInput(std::uint64_t /*now_micros*/, KeyQueue& keys) override {
    for (const BiosKey key : typed) keys.Push(key);
    typed.clear();
    if (std::exchange(break_typed, false)) keys.NoteBreak();
  }
  void WaitForInput(std::uint64_t /*now_micros*/, std::uint64_t /*wake_micros*/) override {}
};

TEST(ScreenHost, AWaitDrawsOnlyWhatChangedAndRetriesAPictureTheScreenCouldNotTake) {
  CountingHost host;
  Pc pc(host);
  pc.Delay(1);
  EXPECT_EQ(host.pictures, 1) << "the first wait shows the machine";
  pc.Delay(1);
  EXPECT_EQ(host.pictures, 1) << "nothing changed";
  pc.Write(std::string_view("x"));
  pc.Delay(1);
  EXPECT_EQ(host.pictures, 2);
  pc.GotoXY(9, 9);
  pc.Delay(1);
  EXPECT_EQ(host.pictures, 3) << "a cursor move is a change";
  host.screen_takes_pictures = false;
  pc.Video().SetCursorShape({0x20, 0});
  pc.Delay(1);
  pc.Delay(1);
  EXPECT_EQ(host.pictures, 5) << "a picture the screen could not take is drawn again";
  host.screen_takes_pictures = true;
  pc.Delay(1);
  pc.Delay(1);
  EXPECT_EQ(host.pictures, 6);
}

TEST(ScreenHost, AllTheKeysOfABurstArriveInOrder) {
  CountingHost host;
  Pc pc(host);
  std::string burst;
  for (int i = 0; i < 40; ++i) {
    const auto key = static_cast<std::uint8_t>('A' + i % 26);
    host.typed.push_back(OrdinaryKey(key));
    burst.push_back(static_cast<char>(key));
  }
  std::string read;
  while (read.size() < burst.size()) read.push_back(static_cast<char>(pc.ReadKey()));
  EXPECT_EQ(read, burst);
}

TEST(ScreenHost, TheEndMessageIsTheTextSinceTheLastWaitAfterAStop) {
  struct Case {
    const char* what;
    platform::ProgramFn program;
    int exit_code;
    std::string message;
  };
  const Case cases[] = {
      {"a stop",
       [](Pc& pc) {
         pc.Delay(1);
         pc.WriteLine("Data file missing");
         platform::Halt(1);
       },
       1, "Data file missing\n"},
      {"text before a wait is no message",
       [](Pc& pc) {
         pc.WriteLine("Working");
         pc.Delay(1);
         platform::Halt(2);
       },
       2, ""},
      {"a normal end prints nothing", [](Pc& pc) { pc.WriteLine("Bye"); }, 0, ""},
  };
  for (const Case& c : cases) {
    CountingHost host;
    const ScreenRunResult result = RunOnScreen(host, c.program, false);
    EXPECT_EQ(result.exit_code, c.exit_code) << c.what;
    EXPECT_EQ(result.message, c.message) << c.what;
  }
}

TEST(ScreenHost, AtTheEndOfAShowOneKeyOrACtrlBreakEndsTheDisplay) {
  const auto program = [](Pc& pc) { pc.Write(std::string_view("art")); };
  CountingHost key_host;
  key_host.typed.push_back(OrdinaryKey(' '));
  EXPECT_EQ(RunOnScreen(key_host, program, true).exit_code, platform::kExitNormal);
  EXPECT_GE(key_host.pictures, 1) << "the art is shown before the wait";
  CountingHost break_host;
  break_host.break_typed = true;
  EXPECT_EQ(RunOnScreen(break_host, program, true).exit_code, platform::kExitCtrlBreak);
}

// A break that comes while the program sleeps ends the run there, long before the sleep
// would end; nothing after the sleep runs.
TEST(ScreenHost, ABreakEndsTheRunAtADelayOrARetraceWait) {
  struct Case {
    const char* what;
    std::function<void(Pc&)> sleep;
  };
  const Case cases[] = {
      {"a delay", [](Pc& pc) { pc.Delay(10'000); }},
      {"retrace waits",
       [](Pc& pc) {
         for (int frame = 0; frame < 10 * 70; ++frame) pc.WaitRetrace();
       }},
  };
  for (const Case& c : cases) {
    CountingHost host;
    host.break_typed = true;
    bool slept = false;
    const auto program = [&](Pc& pc) {
      c.sleep(pc);
      slept = true;
    };
    EXPECT_EQ(RunOnScreen(host, program, false).exit_code, platform::kExitCtrlBreak) << c.what;
    EXPECT_FALSE(slept) << c.what;
  }
}

// Other keys that come during a delay neither end it nor reach the program before it
// polls, and are not lost.
TEST(ScreenHost, KeysTypedDuringADelayWaitForTheProgram) {
  CountingHost host;
  Pc pc(host);
  host.typed = {OrdinaryKey('k'), OrdinaryKey('e')};
  const std::uint64_t before = host.NowMicros();
  pc.Delay(50);
  EXPECT_GE(host.NowMicros() - before, 50'000u);
  EXPECT_TRUE(host.typed.empty()) << "the sleep looked at the input";
  EXPECT_FALSE(pc.Keys().HasKey());
  EXPECT_EQ(pc.ReadKey(), 'k');
  EXPECT_EQ(pc.ReadKey(), 'e');
}

}  // namespace
}  // namespace host_common

namespace host_common {
namespace {

// A screen whose input comes in steps: each look at the input takes the next step's keys,
// look-back keys and breaks, in order; each wait for input lasts a real 30 ms.
class LookingHost final : public ScreenHost {
 public:
  struct Input {
    enum class Kind { kKey, kLookBack, kBreak } kind = Kind::kKey;
    LookBackKey look_back = LookBackKey::kPageUp;
    BiosKey key{};
  };
  std::vector<std::vector<Input>> steps;
  std::vector<std::string> notes;  // the start of the bottom row of each picture

 private:
  bool Draw(const Pc& /*pc*/, std::uint64_t /*now_micros*/) override {
    std::string row;
    for (int x = 1; x <= 11; ++x) row.push_back(static_cast<char>(ShownCells().Character(x, 25)));
    notes.push_back(row);
    return true;
  }
  void TakeInput(std::uint64_t /*now_micros*/, KeyQueue& keys) override {
    if (steps.empty()) return;
    for (const Input& input : steps.front()) {
      switch (input.kind) {
        case Input::Kind::kKey:
          keys.Push(input.key);
          break;
        case Input::Kind::kLookBack:
          TakeLookBackKey(input.look_back);
          break;
        case Input::Kind::kBreak:
          keys.NoteBreak();
          break;
      }
    }
    steps.erase(steps.begin());
  }
  void WaitForInput(std::uint64_t /*now_micros*/, std::uint64_t /*wake_micros*/) override {
    timespec pause{0, 30'000'000};
    nanosleep(&pause, nullptr);
  }
};

using Input = LookingHost::Input;
Input Look(LookBackKey key) { return {Input::Kind::kLookBack, key, {}}; }
Input Typed(char key) {
  return {Input::Kind::kKey, {}, OrdinaryKey(static_cast<std::uint8_t>(key))};
}
const Input kBreakInput{Input::Kind::kBreak, {}, {}};

TEST(ScreenHost, LookingBackHoldsTheProgramWithItsClockStandingUntilAnotherKey) {
  LookingHost host;
  Pc pc(host);
  for (int i = 0; i < 60; ++i) pc.Write(std::string_view("line\r\n"));
  // A key typed before PgUp in the same read leaves the view up; the one after ends it.
  host.steps = {
      {Typed('a'), Look(LookBackKey::kPageUp)}, {Look(LookBackKey::kTop)}, {}, {}, {Typed('b')}};
  const std::uint64_t before = host.NowMicros();
  EXPECT_TRUE(pc.KeyPressed());
  // Four waits of 30 ms were spent looking back: none of them shows on the program's clock.
  EXPECT_LT(host.NowMicros() - before, 30'000u);
  EXPECT_EQ(pc.ReadKey(), 'a');
  EXPECT_EQ(pc.ReadKey(), 'b');
  ASSERT_GE(host.notes.size(), 3u);
  EXPECT_EQ(host.notes.front(), " Look back,");
  EXPECT_NE(host.notes.back(), " Look back,") << "the live screen is back";
}

TEST(ScreenHost, EscAndQOnlyLeaveTheViewAndAKeyAfterThemReachesTheProgram) {
  LookingHost host;
  Pc pc(host);
  // Esc ends the first view and goes no further; q ends the second in the same read as the
  // PgUp that brought it; the Esc after it, on the live screen, is the program's.
  host.steps = {{Look(LookBackKey::kPageUp)},
                {Typed('\x1b')},
                {Look(LookBackKey::kPageUp), Typed('q'), Typed('\x1b')}};
  EXPECT_EQ(pc.ReadKey(), 27);
  EXPECT_FALSE(pc.KeyPressed());
  EXPECT_TRUE(host.steps.empty());
}

TEST(ScreenHost, ABreakEndsTheViewAndActsAndAViewDownPastTheScreenEndsItToo) {
  LookingHost host;
  Pc pc(host);
  host.steps = {{Look(LookBackKey::kPageUp)}, {}, {Look(LookBackKey::kPageDown)}};
  // Nothing kept: PgUp shows the screen's rows, PgDn returns; no key came.
  EXPECT_FALSE(pc.KeyPressed());
  EXPECT_TRUE(host.steps.empty());
  host.steps = {{Look(LookBackKey::kPageUp)}, {}, {kBreakInput}};
  EXPECT_EQ(platform::RunProgram(pc, [&] { pc.ReadKey(); }), platform::kExitCtrlBreak);
}

}  // namespace
}  // namespace host_common
