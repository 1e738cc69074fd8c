// The run time's machine services: the keyboard buffer and Ctrl-Break, the timer, VGA,
// line input, the screen services and the ways a program ends. Programs run on the
// headless host's virtual clock, so every time below is exact.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.hpp"
#include "platform/keyboard.hpp"
#include "platform/pc.hpp"
#include "platform/program_end.hpp"
#include "platform/vga.hpp"

namespace platform {
namespace {

headless::SessionResult Session(std::string_view keys, const ProgramFn& program) {
  return headless::RunSession(keys, ".", program);
}

// A session whose program reads the virtual clock.
headless::SessionResult TimedSession(std::string_view keys,
                                     const headless::TimedProgramFn& program) {
  return headless::RunTimedSession(keys, ".", program);
}

// --- keyboard buffer

TEST(Keyboard, HoldsFifteenKeysAndDropsTheSixteenth) {
  Keyboard keyboard;
  for (int i = 0; i < Keyboard::kCapacity; ++i) {
    EXPECT_TRUE(keyboard.Type(OrdinaryKey(static_cast<std::uint8_t>('a' + i)))) << i;
  }
  EXPECT_FALSE(keyboard.Type(OrdinaryKey('z')));
  EXPECT_EQ(keyboard.Count(), 15);
  // Keys come out in typing order, and a freed slot takes a key again (the ring wraps).
  EXPECT_EQ(keyboard.Take(), OrdinaryKey('a'));
  EXPECT_TRUE(keyboard.Type(ExtendedKey(scan::kUp)));
  EXPECT_FALSE(keyboard.Type(OrdinaryKey('z')));
  for (int i = 1; i < Keyboard::kCapacity; ++i) {
    EXPECT_EQ(keyboard.Take(), OrdinaryKey(static_cast<std::uint8_t>('a' + i))) << i;
  }
  EXPECT_EQ(keyboard.Take(), ExtendedKey(scan::kUp));
  EXPECT_EQ(keyboard.Take(), std::nullopt);
  EXPECT_FALSE(keyboard.HasKey());
}

TEST(Keyboard, LetterKeysHaveTheScanCodesOfThePcKeyboard) {
  struct Case {
    char letter;
    std::uint8_t scan;
  };
  // The ends of the three letter rows, both cases, and bytes next to the letters.
  const Case cases[] = {{'q', 16}, {'p', 25},          {'a', 30}, {'l', 38}, {'z', 44},
                        {'m', 50}, {'D', scan::kAltD}, {'O', 24}, {'Z', 44}, {'@', 0},
                        {'[', 0},  {'`', 0},           {'{', 0},  {'1', 0}};
  for (const Case& c : cases) EXPECT_EQ(scan::OfLetter(c.letter), c.scan) << c.letter;
}

TEST(Pc, ExtendedKeyReadsAsZeroThenScanCodeAndStaysWaitingBetween) {
  std::vector<int> seen;
  const auto result = Session("down key:65", [&](Pc& pc) {
    while (!pc.KeyPressed()) {
    }
    seen.push_back(pc.ReadKey());
    seen.push_back(pc.KeyPressed() ? 1 : 0);  // the scan code is still to be read
    seen.push_back(pc.ReadKey());
    seen.push_back(pc.ReadKey());
  });
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, scan::kDown, 65}));
}

// --- Ctrl-Break

TEST(Pc, CtrlBreakEndsTheProgramAtItsNextKeyReadWith255) {
  bool polled_true = false;
  bool reached_read = false;
  bool went_past_read = false;
  const auto result = Session("key:65 ctrl-break key:66", [&](Pc& pc) {
    while (!pc.KeyPressed()) {
    }
    EXPECT_EQ(pc.ReadKey(), 65);
    // The break is noted while the program polls; polls report it so that the loop reads.
    while (!pc.KeyPressed()) {
    }
    polled_true = true;
    pc.Delay(500);
    pc.Write("before the read");
    reached_read = true;
    pc.ReadKey();
    went_past_read = true;
  });
  EXPECT_EQ(result.exit_code, kExitCtrlBreak);
  EXPECT_TRUE(polled_true);
  EXPECT_TRUE(reached_read);
  EXPECT_FALSE(went_past_read);
  EXPECT_NE(result.dumps.find("before the read"), std::string::npos);
}

TEST(Pc, CtrlBreakWithoutALaterReadLetsTheProgramEndNormally) {
  const auto result = Session("ctrl-break", [](Pc& pc) {
    while (!pc.KeyPressed()) {
    }
    pc.Write("done");
  });
  EXPECT_EQ(result.exit_code, 0);
}

// --- line input

TEST(Pc, ReadLineEchoesTakesBackspaceIgnoresExtendedKeysAndEndsAtEnter) {
  struct Case {
    std::string keys;
    std::string line;
    std::string echo;  // row 3 from column 5 after the line
  };
  const std::vector<Case> cases = {
      {R"("abc" enter)", "abc", "abc"},
      {R"("ab" backspace "c" enter)", "ac", "ac"},
      {R"(backspace "x" backspace backspace "yz" enter)", "yz", "yz"},
      {R"("a" left right up "b" esc tab enter)", "ab", "ab"},
      {"enter", "", ""},
  };
  for (const Case& c : cases) {
    std::string line = "-";
    CursorPosition after{};
    std::string row;
    Session(c.keys, [&](Pc& pc) {
      pc.GotoXY(5, 3);
      line = pc.ReadLine();
      after = pc.Console().Cursor();
      for (int x = 5; x < 5 + static_cast<int>(c.echo.size()) + 2; ++x) {
        row.push_back(static_cast<char>(pc.Screen().Character(x, 3)));
      }
    });
    EXPECT_EQ(line, c.line) << c.keys;
    EXPECT_EQ(row, c.echo + "  ") << c.keys << ": a removed character is erased too";
    EXPECT_EQ(after, (CursorPosition{1, 4})) << c.keys;
  }
}

// --- timer

TEST(Pc, DelayAddsItsMillisecondsAndZeroReturnsAtOnce) {
  std::vector<std::uint64_t> times;
  TimedSession("", [&](Pc& pc, Clock& clock) {
    pc.Delay(0);
    times.push_back(clock.NowMicros());
    pc.Delay(55);
    times.push_back(clock.NowMicros());
    pc.Delay(1);
    times.push_back(clock.NowMicros());
  });
  EXPECT_EQ(times, (std::vector<std::uint64_t>{0, 55'000, 56'000}));
}

TEST(Pc, RetraceWaitEndsAtTheNextFrameOfA70HzDisplay) {
  struct Case {
    std::uint64_t now;
    std::uint64_t end;
  };
  // Frame k ends at k / 70 s, rounded up to the microsecond.
  const std::vector<Case> cases = {
      {0, 14'286},        {14'285, 14'286},     {14'286, 28'572},       {20'000, 28'572},
      {985'714, 985'715}, {985'715, 1'000'000}, {1'000'000, 1'014'286},
  };
  for (const Case& c : cases) EXPECT_EQ(Pc::NextRetraceEndMicros(c.now), c.end) << c.now;

  std::uint64_t after_70 = 0;
  std::uint64_t after_delay_and_one = 0;
  TimedSession("", [&](Pc& pc, Clock& clock) {
    for (int i = 0; i < 70; ++i) pc.WaitRetrace();
    after_70 = clock.NowMicros();
    pc.Delay(3);
    pc.WaitRetrace();
    after_delay_and_one = clock.NowMicros();
  });
  EXPECT_EQ(after_70, 1'000'000u) << "70 retrace waits from the start take one second";
  EXPECT_EQ(after_delay_and_one, 1'014'286u);
}

TEST(Pc, PollsCostTenMicrosecondsAndABoundedPollEndsEarlyOnAKey) {
  std::uint64_t after_single = 0;
  std::uint64_t after_bounded = 0;
  bool bounded_found = true;
  std::uint64_t after_key_poll = 0;
  bool key_found = false;
  bool key_still_waiting = false;
  // The script's one key comes 100 ms after the start, inside the fourth bounded poll.
  TimedSession("key:32", [&](Pc& pc, Clock& clock) {
    EXPECT_FALSE(pc.KeyPressed());
    after_single = clock.NowMicros();
    bounded_found = pc.PollKeyboard(3500);
    after_bounded = clock.NowMicros();
    pc.PollKeyboard(3500);
    key_found = pc.PollKeyboard(3500) || pc.PollKeyboard(3500);
    after_key_poll = clock.NowMicros();
    key_still_waiting = pc.KeyPressed() && pc.PollKeyboard(3500);
    EXPECT_EQ(clock.NowMicros(), after_key_poll) << "a waiting key costs no poll";
    EXPECT_EQ(pc.ReadKey(), 32);
  });
  EXPECT_EQ(after_single, 10u);
  EXPECT_FALSE(bounded_found);
  EXPECT_EQ(after_bounded, 35'010u);
  EXPECT_TRUE(key_found);
  EXPECT_EQ(after_key_poll, 100'010u);
  EXPECT_TRUE(key_still_waiting);
}

TEST(Pc, BlockingReadMovesTheClockToTheKey) {
  std::vector<std::uint64_t> times;
  TimedSession("wait:400 enter esc", [&](Pc& pc, Clock& clock) {
    pc.ReadKey();
    times.push_back(clock.NowMicros());
    pc.Delay(250);  // the next key is due at 600 ms; the read waits for it
    pc.ReadKey();
    times.push_back(clock.NowMicros());
    pc.Delay(250);
  });
  ASSERT_EQ(times.size(), 2u);
  EXPECT_EQ(times[0], 500'010u);
  EXPECT_EQ(times[1], 750'020u) << "a key already due is typed at the read's first poll";
}

// --- VGA

TEST(Vga, PowerOnPaletteAndTheAttributeColourPath) {
  struct Case {
    int colour;
    std::uint8_t dac_index;
    std::array<std::uint8_t, 3> rgb;
  };
  const std::vector<Case> cases = {
      {0, 0, {0, 0, 0}},      {1, 1, {0, 0, 42}},     {4, 4, {42, 0, 0}},    {6, 20, {42, 21, 0}},
      {7, 7, {42, 42, 42}},   {8, 56, {21, 21, 21}},  {9, 57, {21, 21, 63}}, {12, 60, {63, 21, 21}},
      {14, 62, {63, 63, 21}}, {15, 63, {63, 63, 63}},
  };
  const Vga vga;
  for (const Case& c : cases) {
    EXPECT_EQ(Vga::DacIndexOfColour(c.colour), c.dac_index) << c.colour;
    EXPECT_EQ(vga.ColourRgb(c.colour), c.rgb) << c.colour;
  }
  EXPECT_EQ(vga.Dac(), StandardPalette());
}

TEST(Vga, DacWriteKeepsTheLowSixBitsAndReadsBackWhatItHolds) {
  Vga vga;
  DacTable in{};
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::uint8_t>(i * 7);
  vga.WriteDac(in);
  DacTable out{};
  vga.ReadDac(out);
  for (std::size_t i = 0; i < in.size(); ++i) {
    ASSERT_EQ(out[i], in[i] & 0x3F) << i;
  }
  in.fill(255);
  vga.WriteDac(in);
  EXPECT_EQ(vga.ColourRgb(15), (std::array<std::uint8_t, 3>{63, 63, 63}));
}

TEST(Vga, CursorShapeBitFiveHides) {
  Vga vga;
  EXPECT_EQ(vga.GetCursorShape(), (CursorShape{13, 14}));
  EXPECT_TRUE(vga.GetCursorShape().Visible());
  vga.SetCursorShape(CursorShape{13 | 0x20, 14});
  EXPECT_FALSE(vga.GetCursorShape().Visible());
  EXPECT_TRUE((CursorShape{0x06 | 0x40, 7}).Visible()) << "only bit 5 hides";
}

// --- what a display is told

// A host without time or keys whose display notes what it is told.
class NotedDisplayHost final : public Host {
 public:
  std::uint64_t NowMicros() override { return 0; }
  std::uint64_t TimeOfDayMicros() override { return 0; }
  void SleepUntil(std::uint64_t) override {}
  void WaitForKeys(Keyboard&, std::uint64_t) override {}
  void Attach(const Pc& pc) override { attached.push_back(&pc); }
  void AfterOutput(std::span<const std::uint8_t> bytes) override {
    outputs.push_back(bytes.size());
  }

  std::vector<const Pc*> attached;
  std::vector<std::size_t> outputs;  // the size of each output
};

TEST(Pc, EveryChangeADisplayCouldShowMovesTheChangeCount) {
  const auto nothing = [](Pc&) {};
  struct Case {
    const char* what;
    std::function<void(Pc&)> setup;
    std::function<void(Pc&)> act;
    bool moves;
  };
  const Case cases[] = {
      {"text through the driver", nothing, [](Pc& pc) { pc.Write(std::string_view("x")); }, true},
      {"a line end: the cursor alone", nothing, [](Pc& pc) { pc.Write(std::string_view("\r\n")); },
       true},
      {"a cursor placement", nothing, [](Pc& pc) { pc.GotoXY(5, 5); }, true},
      {"a placement off the screen", nothing, [](Pc& pc) { pc.GotoXY(0, 99); }, false},
      {"a hidden cursor's move",
       [](Pc& pc) {
         pc.Video().SetCursorShape({0x20 | 13, 14});
       },
       [](Pc& pc) { pc.GotoXY(5, 5); }, false},
      {"a hidden cursor shown where it was moved",
       [](Pc& pc) {
         pc.Video().SetCursorShape({0x20 | 13, 14});
         pc.GotoXY(5, 5);
       },
       [](Pc& pc) {
         pc.Video().SetCursorShape({13, 14});
       },
       true},
      {"a saved position restored where the cursor stands", nothing,
       [](Pc& pc) { pc.Write(std::string_view("\x1b[s\x1b[u")); }, false},
      {"a clear screen", [](Pc& pc) { pc.Write(std::string_view("x")); },
       [](Pc& pc) { pc.ClrScr(); }, true},
      {"a clear screen of a clear screen", nothing, [](Pc& pc) { pc.ClrScr(); }, false},
      {"a cell set directly", nothing, [](Pc& pc) { pc.Screen().SetCell(7, 'a', 0x1E); }, true},
      {"a cell set to what it holds", nothing, [](Pc& pc) { pc.Screen().SetCell(7, ' ', 0x07); },
       false},
      {"a block move into the cells", nothing,
       [](Pc& pc) {
         pc.Screen().WriteBytes(10, std::array<std::uint8_t, 2>{'b', 0x4F});
       },
       true},
      {"a DAC write", nothing,
       [](Pc& pc) {
         DacTable dac = pc.Video().Dac();
         dac[0] = 63;
         pc.Video().WriteDac(dac);
       },
       true},
      {"a DAC write of what it holds", nothing,
       [](Pc& pc) { pc.Video().WriteDac(StandardPalette()); }, false},
      {"a cursor shape", nothing,
       [](Pc& pc) {
         pc.Video().SetCursorShape({0x20, 0});
       },
       true},
      {"the cursor shape it has", nothing,
       [](Pc& pc) {
         pc.Video().SetCursorShape({13, 14});
       },
       false},
      {"reading the machine", nothing,
       [](Pc& pc) {
         DacTable dac{};
         pc.Video().ReadDac(dac);
         (void)pc.Screen().Bytes();
         (void)pc.WhereX();
       },
       false},
  };
  for (const Case& c : cases) {
    NotedDisplayHost host;
    Pc pc(host);
    c.setup(pc);
    const std::uint64_t before = pc.ChangeCount();
    c.act(pc);
    EXPECT_EQ(pc.ChangeCount() != before, c.moves) << c.what;
    EXPECT_EQ(pc.ChangeCount(), pc.ChangeCount()) << c.what << ": a read moves nothing";
  }
  // A change and its undoing between two reads leave the machine as it was read.
  NotedDisplayHost host;
  Pc pc(host);
  const std::uint64_t before = pc.ChangeCount();
  pc.Screen().SetCell(3, 'q', 0x70);
  const std::uint64_t changed = pc.ChangeCount();
  pc.Screen().SetCell(3, ' ', 0x07);
  EXPECT_NE(changed, before);
  EXPECT_NE(pc.ChangeCount(), changed) << "the change read, its undoing is one too";
}

TEST(Pc, TheMachineIsHandedToItsDisplayOnceAndDirectCellWritesAreOutput) {
  NotedDisplayHost host;
  Pc pc(host);
  EXPECT_EQ(host.attached, (std::vector<const Pc*>{&pc}));
  pc.Write(std::string_view("abc"));
  pc.ClrScr();
  pc.CellsWritten();
  EXPECT_EQ(host.outputs, (std::vector<std::size_t>{3, 0, 0}));
  EXPECT_EQ(host.attached.size(), 1u);
}

// --- screen services

TEST(Pc, PowerOnStateAndCursorPlacementIgnoringPlacesOffTheScreen) {
  Session("", [](Pc& pc) {
    EXPECT_EQ(pc.WhereX(), 1);
    EXPECT_EQ(pc.WhereY(), 1);
    EXPECT_EQ(pc.ClearAttribute(), 0x07);
    EXPECT_EQ(pc.Console().SavedPosition(), (CursorPosition{1, 1}));
    EXPECT_TRUE(pc.Video().GetCursorShape().Visible());
    EXPECT_EQ(pc.Screen().Character(80, 25), ' ');
    EXPECT_EQ(pc.Screen().Attribute(80, 25), 0x07);
    struct Place {
      int x;
      int y;
      CursorPosition expected;
    };
    const std::vector<Place> places = {
        {10, 5, {10, 5}}, {80, 25, {80, 25}}, {1, 1, {1, 1}},  {0, 5, {1, 1}},
        {81, 5, {1, 1}},  {5, 0, {1, 1}},     {5, 26, {1, 1}}, {-3, -3, {1, 1}},
    };
    for (const Place& p : places) {
      pc.GotoXY(1, 1);
      pc.GotoXY(p.x, p.y);
      EXPECT_EQ(pc.Console().Cursor(), p.expected) << p.x << "," << p.y;
    }
  });
}

TEST(Pc, ClearScreenUsesTheClearAttributeNotTheDriversColour) {
  Session("", [](Pc& pc) {
    pc.GotoXY(30, 12);
    pc.Write("\x1B[1;33;44mcolour");
    pc.ClrScr();
    EXPECT_EQ(pc.Console().Cursor(), (CursorPosition{1, 1}));
    for (int y = 1; y <= kRows; ++y) {
      for (int x = 1; x <= kColumns; ++x) {
        ASSERT_EQ(pc.Screen().Character(x, y), ' ') << x << "," << y;
        ASSERT_EQ(pc.Screen().Attribute(x, y), 0x07) << x << "," << y;
      }
    }
  });
}

TEST(Pc, RandomDrawsStayInTheirRange) {
  Session("", [](Pc& pc) {
    pc.Randomize();
    EXPECT_EQ(pc.Random(0), 0u);
    EXPECT_EQ(pc.Random(1), 0u);
    std::array<int, 6> counts{};
    for (int i = 0; i < 6000; ++i) {
      const std::uint32_t r = pc.Random(6);
      ASSERT_LT(r, 6u);
      ++counts[r];
    }
    for (const int count : counts) EXPECT_GT(count, 0);
  });
}

// --- the ways a program ends

TEST(Pc, RunTimeErrorIsReportedOnTheScreenAndEndsWithExitCode3) {
  bool went_on = false;
  const auto result = Session("", [&](Pc& pc) {
    pc.Write("\x1B[1;31mworking");
    RaiseRunTimeError(error::kAccessDenied);
    went_on = true;
  });
  EXPECT_EQ(result.exit_code, kExitRunTimeError);
  EXPECT_FALSE(went_on);
  EXPECT_NE(result.dumps.find("Run-time error 5: File access denied."), std::string::npos)
      << result.dumps;
  EXPECT_NE(result.dumps.find("Error address "), std::string::npos);
}

TEST(Pc, RunTimeErrorReportNamesNumbersOutsideItsTable) {
  struct Case {
    int number;
    std::string text;
  };
  const std::vector<Case> cases = {
      {2, "File not found"},
      {3, "Path not found"},
      {4, "Too many open files"},
      {100, "Disk read error"},
      {101, "Disk write error"},
      {103, "File not open"},
      {105, "File not open for output"},
      {150, "Disk is write-protected"},
      {152, "Drive not ready"},
      {162, "Hardware failure"},
      {77, "Error number not in the table"},
  };
  for (const Case& c : cases) EXPECT_EQ(DescribeRunTimeError(c.number), c.text) << c.number;
}

TEST(Pc, ErrorAddressIsStableForOnePlaceAndDiffersBetweenPlaces) {
  const auto raise_at = [](int place) -> RunTimeError {
    try {
      if (place == 0) RaiseRunTimeError(error::kFileNotFound);
      RaiseRunTimeError(error::kFileNotFound);
    } catch (const RunTimeError& e) {
      return e;
    }
    return {};
  };
  const RunTimeError a1 = raise_at(0);
  const RunTimeError a2 = raise_at(0);
  const RunTimeError b = raise_at(1);
  EXPECT_EQ(a1.segment, a2.segment);
  EXPECT_EQ(a1.offset, a2.offset);
  EXPECT_NE(a1.offset, b.offset);
}

TEST(Pc, StopsEndAtOnceWithTheirExitCodes) {
  for (const int code : {1, 2}) {
    bool went_on = false;
    const auto result = Session("", [&](Pc& pc) {
      pc.WriteLine("ZARNE.DAT not found!");
      Halt(code);
      went_on = true;
    });
    EXPECT_EQ(result.exit_code, code);
    EXPECT_FALSE(went_on);
    EXPECT_NE(result.dumps.find("ZARNE.DAT not found!"), std::string::npos);
  }
  EXPECT_EQ(Session("", [](Pc&) {}).exit_code, kExitNormal);
}

}  // namespace
}  // namespace platform
