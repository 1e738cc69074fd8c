// The headless host's contract: the key script, the virtual clock and its token timing,
// the dump format, the end of a used-up script, and the zarneview binary's headless
// command line with its bad-input rules.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.hpp"
#include "hosts/headless/key_script.hpp"
#include "hosts/headless/screen_dump.hpp"
#include "picture/vga_font.hpp"
#include "platform/pc.hpp"
#include "tests/support/archive_fixture.hpp"
#include "tests/support/run_binary.hpp"
#include "tests/support/screen_dumps.hpp"
#include "tests/support/temp_dir.hpp"

namespace headless {
namespace {

namespace fs = std::filesystem;
using platform::BiosKey;
using platform::ExtendedKey;
using platform::OrdinaryKey;
using platform::Pc;

// --- helpers

using test_support::Outcome;
using test_support::ParseDumps;
using test_support::RunBinary;
using test_support::Screen;
using test_support::ShellQuote;
using test_support::TempDir;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Header(std::uint64_t t_ms, int x, int y, bool visible, std::string_view palette) {
  return "=== t=" + std::to_string(t_ms) + " cursor=" + std::to_string(x) + "," +
         std::to_string(y) + " cursor-visible=" + (visible ? "yes" : "no") +
         " palette=" + std::string(palette);
}

std::string Pad(std::string text, std::size_t width = 80) {
  text.resize(width, ' ');
  return text;
}

// A program that writes each key it reads at the cursor until Esc, its key loop paced by
// a bounded poll as the viewer's loops are.
void EchoUntilEsc(Pc& pc) {
  pc.Write("HELLO");
  for (;;) {
    if (!pc.PollKeyboard(3500)) continue;
    const std::uint8_t key = pc.ReadKey();
    if (key == 27) return;
    if (key == 0) {
      pc.ReadKey();
      continue;
    }
    const char c = static_cast<char>(key);
    pc.Write(std::string_view(&c, 1));
  }
}

void ReadKeysForever(Pc& pc) {
  for (;;) pc.ReadKey();
}

// --- key script

ScriptToken Key(BiosKey key, std::uint64_t wait_ms = 0) {
  return ScriptToken{TokenKind::kKey, key, wait_ms};
}
ScriptToken Of(TokenKind kind, std::uint64_t wait_ms = 0) { return ScriptToken{kind, {}, wait_ms}; }

TEST(KeyScript, EveryTokenOfTheTable) {
  struct Case {
    std::string script;
    std::vector<ScriptToken> tokens;
  };
  const std::vector<Case> cases = {
      {"up down left right f1 f2",
       {Key(ExtendedKey(72)), Key(ExtendedKey(80)), Key(ExtendedKey(75)), Key(ExtendedKey(77)),
        Key(ExtendedKey(59)), Key(ExtendedKey(60))}},
      {"enter esc space backspace tab",
       {Key(OrdinaryKey(13)), Key(OrdinaryKey(27)), Key(OrdinaryKey(32)), Key(OrdinaryKey(8)),
        Key(OrdinaryKey(9))}},
      {"alt-d", {Key(ExtendedKey(32))}},
      {"ctrl-break snap", {Of(TokenKind::kCtrlBreak), Of(TokenKind::kSnap)}},
      {"key:0 key:65 key:255 ext:0 ext:133",
       {Key(OrdinaryKey(0)), Key(OrdinaryKey(65)), Key(OrdinaryKey(255)), Key(ExtendedKey(0)),
        Key(ExtendedKey(133))}},
      {R"("Hi!")", {Key(OrdinaryKey('H')), Key(OrdinaryKey('i')), Key(OrdinaryKey('!'))}},
      {R"("a"b")", {Key(OrdinaryKey('a')), Key(OrdinaryKey('"')), Key(OrdinaryKey('b'))}},
      {"\"\xC3\x86\xE2\x96\x88\"", {Key(OrdinaryKey(146)), Key(OrdinaryKey(219))}},  // Æ █
      {R"("")", {}},
      {"wait:250 enter", {Key(OrdinaryKey(13), 250)}},
      {"wait:100 wait:50 snap wait:0 up", {Of(TokenKind::kSnap, 150), Key(ExtendedKey(72))}},
      {"enter wait:2000", {Key(OrdinaryKey(13)), Of(TokenKind::kEnd, 2000)}},
      {"  \n\t up\r\n  ", {Key(ExtendedKey(72))}},
      {"", {}},
  };
  for (const Case& c : cases) {
    const ParsedScript parsed = ParseKeyScript(c.script);
    EXPECT_EQ(parsed.error, "") << c.script;
    EXPECT_EQ(parsed.tokens, c.tokens) << c.script;
  }
}

TEST(KeyScript, ABadTokenIsAnErrorThatNamesIt) {
  struct Case {
    std::string script;
    std::string named;
  };
  const std::vector<Case> cases = {
      {"up sideways down", "'sideways'"},
      {"UP", "'UP'"},
      {"key:256", "key:256"},
      {"key:-1", "key:-1"},
      {"key:", "key:"},
      {"ext:x", "ext:x"},
      {"key:+5", "key:+5"},
      {"wait:1e3", "wait:1e3"},
      {"wait:-5", "wait:-5"},
      {"wait:1000000001", "wait:1000000001"},
      {"\"a", "'\"a'"},
      {"a\"", "'a\"'"},
      {"\"a b\"", "'\"a'"},
      {"@", "'@'"},
      {"\"\xE2\x82\xAC\"", "\"\xE2\x82\xAC\""},  // the euro sign has no code page 437 form
      {"\"\xFF\"", "\"\xFF\""},                  // not UTF-8
      {"up \"" + std::string(5000, 'x') + "\"", "longer than 4096"},
  };
  for (const Case& c : cases) {
    const ParsedScript parsed = ParseKeyScript(c.script);
    EXPECT_NE(parsed.error.find(c.named), std::string::npos)
        << c.script << " gave: " << parsed.error;
    EXPECT_TRUE(parsed.tokens.empty()) << c.script;
  }
}

TEST(KeyScript, AtPathReadsTokensFromAFile) {
  const TempDir dir;
  dir.Put("keys.txt", "down\ndown  wait:300\n\"ok\"\nsnap\n");
  dir.Put("outer.txt", "f1 @" + dir.File("keys.txt") + " esc");
  dir.Put("loop.txt", "up @" + dir.File("loop.txt"));

  const ParsedScript whole = ParseKeyScript("@" + dir.File("keys.txt"));
  const std::vector<ScriptToken> keys = {Key(ExtendedKey(80)), Key(ExtendedKey(80)),
                                         Key(OrdinaryKey('o'), 300), Key(OrdinaryKey('k')),
                                         Of(TokenKind::kSnap)};
  EXPECT_EQ(whole.error, "");
  EXPECT_EQ(whole.tokens, keys);

  const ParsedScript mixed = ParseKeyScript("enter @" + dir.File("outer.txt") + " space");
  std::vector<ScriptToken> expected = {Key(OrdinaryKey(13)), Key(ExtendedKey(59))};
  expected.insert(expected.end(), keys.begin(), keys.end());
  expected.push_back(Key(OrdinaryKey(27)));
  expected.push_back(Key(OrdinaryKey(32)));
  EXPECT_EQ(mixed.error, "");
  EXPECT_EQ(mixed.tokens, expected);

  const ParsedScript missing = ParseKeyScript("@" + dir.File("absent.txt"));
  EXPECT_NE(missing.error.find("absent.txt"), std::string::npos) << missing.error;
  const ParsedScript directory = ParseKeyScript("@" + dir.Str());
  EXPECT_NE(directory.error.find(dir.Str()), std::string::npos) << directory.error;
  const ParsedScript looping = ParseKeyScript("@" + dir.File("loop.txt"));
  EXPECT_NE(looping.error.find("nested"), std::string::npos) << looping.error;

  dir.Put("bad.txt", "up\nleft\nsideways\n");
  const ParsedScript bad = ParseKeyScript("@" + dir.File("bad.txt"));
  EXPECT_NE(bad.error.find("'sideways'"), std::string::npos) << bad.error;
}

// --- clock and token timing

TEST(HeadlessClock, ASnapShowsTheScreenWhileTheProgramIsIdle) {
  const SessionResult result = RunSession(R"(snap wait:200 "x" snap esc)", ".", EchoUntilEsc);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.error, "");
  const std::vector<Screen> blocks = ParseDumps(result.dumps);
  ASSERT_EQ(blocks.size(), 3u);
  // The first token is due 100 ms after the start; x 300 ms after the snap; the second
  // snap and Esc each a typing gap later.
  EXPECT_EQ(blocks[0].header, Header(100, 6, 1, true, "saved"));
  EXPECT_EQ(blocks[0].Row(1), Pad("HELLO"));
  EXPECT_EQ(blocks[1].header, Header(500, 7, 1, true, "saved"));
  EXPECT_EQ(blocks[1].Row(1), Pad("HELLOx"));
  EXPECT_EQ(blocks[2].header, Header(600, 7, 1, true, "saved"));
  EXPECT_EQ(result.end_ms, 600u);
}

TEST(HeadlessClock, TheTypingGapRunsFromWhenTheLastTokenWasTaken) {
  std::vector<std::uint64_t> read_at;
  const auto record = [&](Pc& pc, platform::Clock& clock) {
    pc.ReadKey();
    read_at.push_back(clock.NowMicros());
  };
  const auto program = [&](Pc& pc, platform::Clock& clock) {
    for (int i = 0; i < 3; ++i) {
      while (!pc.KeyPressed()) {
      }
      record(pc, clock);
    }
    pc.Delay(300);  // key:4 is due at 450 ms; the program next polls at 650 ms
    while (!pc.KeyPressed()) {
    }
    record(pc, clock);
  };
  const SessionResult result = RunTimedSession("key:1 key:2 wait:50 key:3 key:4", ".", program);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(read_at, (std::vector<std::uint64_t>{100'010, 200'010, 350'010, 650'020}));
}

TEST(HeadlessClock, AUsedUpScriptEndsWith124AfterASecondOfWaitingForKeys) {
  struct Case {
    std::string title;
    std::string script;
    platform::ProgramFn program;
    std::uint64_t end_ms;
  };
  const std::vector<Case> cases = {
      {"blocking read after the last key", "enter", ReadKeysForever, 1100},
      {"bounded polls with no script", "",
       [](Pc& pc) {
         for (;;) pc.PollKeyboard(3500);
       },
       1000},
      // Delays are not waiting for keys: 29 passes of 65 ms delay, 980 + 20 ms of polls.
      {"delays between the polls do not count", "",
       [](Pc& pc) {
         for (;;) {
           pc.Delay(65);
           pc.PollKeyboard(3500);
         }
       },
       2885},
      {"a trailing wait holds the script open", "enter wait:2000", ReadKeysForever, 3100},
      {"a snap is the last token", "snap", ReadKeysForever, 1100},
  };
  for (const Case& c : cases) {
    const SessionResult result = RunSession(c.script, ".", c.program);
    EXPECT_EQ(result.exit_code, platform::kExitScriptEnded) << c.title;
    EXPECT_EQ(result.error, "key script ended") << c.title;
    EXPECT_EQ(result.end_ms, c.end_ms) << c.title;
    const std::vector<Screen> blocks = ParseDumps(result.dumps);
    ASSERT_FALSE(blocks.empty()) << c.title;
    EXPECT_EQ(blocks.back().header.rfind("=== t=" + std::to_string(c.end_ms) + " ", 0), 0u)
        << c.title << ": the final dump is taken at the end: " << blocks.back().header;
  }
}

TEST(HeadlessClock, AProgramThatEndsItselfKeepsItsExitCodeAndGetsOneFinalDump) {
  const SessionResult result = RunSession("snap snap", ".", [](Pc& pc) {
    pc.Delay(1234);
    pc.Write("no polls");
  });
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.end_ms, 1234u);
  const std::vector<Screen> blocks = ParseDumps(result.dumps);
  ASSERT_EQ(blocks.size(), 1u) << "tokens are taken only when the program polls";
  EXPECT_EQ(blocks[0].header, Header(1234, 9, 1, true, "saved"));
}

TEST(HeadlessClock, CtrlBreakTokenEndsTheSessionWith255AtTheNextRead) {
  const SessionResult result = RunSession("\"ab\" ctrl-break \"c\"", ".", EchoUntilEsc);
  EXPECT_EQ(result.exit_code, platform::kExitCtrlBreak);
  EXPECT_EQ(result.end_ms, 300u);
  const std::vector<Screen> blocks = ParseDumps(result.dumps);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].Row(1), Pad("HELLOab"));
}

// --- the dump

TEST(ScreenDump, RowsAttributesAndHeaderFields) {
  const SessionResult result = RunSession("", ".", [](Pc& pc) {
    const std::vector<std::pair<std::uint8_t, std::uint8_t>> cells = {
        {0, 0x07}, {255, 0x07}, {1, 0x1F}, {0xDB, 0x4E}, {127, 0x70}, {0xC4, 0x8C}, {'A', 0xFF}};
    for (std::size_t i = 0; i < cells.size(); ++i) {
      pc.Screen().SetCell(static_cast<int>(i), cells[i].first, cells[i].second);
    }
    pc.Screen().SetCell(80 * 24 + 79, 0xB0, 0x00);
    pc.GotoXY(7, 3);
    pc.Video().SetCursorShape(platform::CursorShape{13 | 0x20, 14});
  });
  const std::vector<Screen> blocks = ParseDumps(result.dumps);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].header, Header(0, 7, 3, false, "saved"));
  EXPECT_EQ(blocks[0].Row(1), "  \u263A\u2588\u2302\u2500A" + std::string(73, ' '));
  EXPECT_EQ(blocks[0].Row(25), std::string(79, ' ') + "\u2591");
  EXPECT_EQ(
      blocks[0].attribute_lines[0],
      "0707"
      "1F"
      "4E"
      "70"
      "8C"
      "FF" +
          [] {
            std::string rest;
            for (int i = 0; i < 73; ++i) rest += "07";
            return rest;
          }());
  EXPECT_EQ(blocks[0].attribute_lines[24].substr(156), "0700");
}

TEST(ScreenDump, PaletteNames) {
  struct Case {
    std::string title;
    platform::DacTable dac;
    std::string_view name;
  };
  platform::DacTable black{};
  platform::DacTable white{};
  white.fill(63);
  platform::DacTable almost_white = white;
  almost_white[767] = 62;
  platform::DacTable changed = platform::StandardPalette();
  changed[3 * 20 + 1] = 22;
  const std::vector<Case> cases = {
      {"standard", platform::StandardPalette(), "saved"},
      {"all zero", black, "black"},
      {"all 63", white, "white"},
      {"one component off white", almost_white, "other"},
      {"one component off the standard", changed, "other"},
  };
  for (const Case& c : cases) EXPECT_EQ(PaletteName(c.dac), c.name) << c.title;

  // Through the machine: a white flash as the program writes it (255s keep 63).
  const SessionResult result = RunSession("", ".", [](Pc& pc) {
    platform::DacTable all_255{};
    all_255.fill(255);
    pc.Video().WriteDac(all_255);
  });
  EXPECT_NE(result.dumps.find(" palette=white\n"), std::string::npos);
}

// --- the zarneview binary

bool HaveBinary() { return ::access(ZARNE_BINARY, X_OK) == 0; }

// Runs the shared dump checker on a dump file; -1 when python3 or the checker is absent.
int DumpCheck(const std::string& dump_path, std::string& output) {
  const std::string checker = std::string(ZARNE_SHARED_DIR) + "/tools/dumpcheck.py";
  if (::access(checker.c_str(), R_OK) != 0 || std::system("python3 -c '' 2>/dev/null") != 0) {
    return -1;
  }
  const std::string out_path = dump_path + ".check";
  const std::string command = "python3 " + ShellQuote(checker) + " " + ShellQuote(dump_path) +
                              " >" + ShellQuote(out_path) + " 2>&1";
  const int status = std::system(command.c_str());
  output = ReadText(out_path);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ZarneviewBinary, ShowDrawsAFileThroughTheDriverAndDumpsTheScreen) {
  if (!HaveBinary()) GTEST_SKIP() << "no zarneview binary at " << ZARNE_BINARY;
  const TempDir dir;
  dir.Put("art.ans", "\x1B[1;33mHi\x1B[0m there\r\n\x1B[44m\xDB\xB0\x1A\x1B[31mhidden");
  const Outcome first =
      RunBinary({"--headless", "--show", "art.ans", "--dump", "out.txt"}, dir.Str());
  EXPECT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(first.err, "");
  const std::vector<Screen> blocks = ParseDumps(ReadText(dir.File("out.txt")));
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].header, Header(0, 3, 2, true, "saved"));
  EXPECT_EQ(blocks[0].Row(1), Pad("Hi there"));
  EXPECT_EQ(blocks[0].Row(2), "\u2588\u2591" + std::string(78, ' '));
  EXPECT_EQ(blocks[0].attribute_lines[0].substr(0, 8), "0E0E0707");
  EXPECT_EQ(blocks[0].attribute_lines[1].substr(0, 6), "171707");

  // A second run appends its dump to the same file; the checker passes both blocks.
  const Outcome second = RunBinary({"--headless", "--show=art.ans", "--dump=out.txt"}, dir.Str());
  EXPECT_EQ(second.exit_code, 0) << second.err;
  EXPECT_EQ(ParseDumps(ReadText(dir.File("out.txt"))).size(), 2u);
  std::string check_output;
  const int check = DumpCheck(dir.File("out.txt"), check_output);
  if (check == -1) GTEST_SKIP() << "python3 or dumpcheck.py is absent";
  EXPECT_EQ(check, 0) << check_output;
  EXPECT_NE(check_output.find("block 2: t=0 cursor=3,2"), std::string::npos) << check_output;
}

TEST(ZarneviewBinary, WithoutDumpTheDumpGoesToStandardOutput) {
  if (!HaveBinary()) GTEST_SKIP() << "no zarneview binary at " << ZARNE_BINARY;
  const TempDir dir;
  dir.Put("a.ans", "abc");
  const Outcome outcome = RunBinary({"--headless", "--show", "a.ans"}, dir.Str());
  EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
  const std::vector<Screen> blocks = ParseDumps(outcome.out);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].Row(1), Pad("abc"));
}

// The libraries the dynamic loader reports loading (LD_DEBUG=libs) for one run of the
// binary, the shell that starts it included.
std::string LoadedLibraries(const std::vector<std::string>& args, const TempDir& dir) {
  const TempDir trace("zarne-ld");
  ::setenv("LD_DEBUG", "libs", 1);
  ::setenv("LD_DEBUG_OUTPUT", trace.File("ld").c_str(), 1);
  RunBinary(args, dir.Str());
  ::unsetenv("LD_DEBUG");
  ::unsetenv("LD_DEBUG_OUTPUT");
  std::string loaded;
  for (const auto& entry : fs::directory_iterator(trace.Path())) {
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      if (line.find("calling init: ") != std::string::npos) loaded += line + "\n";
    }
  }
  return loaded;
}

// A run maps the libraries of what it does only: SDL for a window, libsixel for the sixel
// display (tests/hosts/terminal_pty_test.cpp), libarchive for an archive of a kind the
// ZIP reader doesn't read, zlib for a ZIP (or libarchive's own use), libdeflate for a
// picture; a file is known to be no archive without libarchive.
TEST(ZarneviewBinary, ARunLoadsOnlyTheLibrariesOfWhatItDoes) {
  if (!HaveBinary()) GTEST_SKIP() << "no zarneview binary at " << ZARNE_BINARY;
  const TempDir dir;
  dir.Put("ZARNE.TRN", "");
  dir.Put("notes.txt", "plain text\r\n");
  archive_fixture::Write(dir.File("pack.zip"), {{"ZARNE.TRN", ""}});
  archive_fixture::Write(dir.File("art.zip"), {{"A.ANS", std::string(2000, 'a')}});
  archive_fixture::Write(dir.File("pack.tar.gz"), {{"ZARNE.TRN", ""}}, "ustar", "gzip");
  struct Case {
    std::vector<std::string> args;
    bool libarchive;
    bool zlib;  // a deflated entry read (or libarchive's own)
    bool libdeflate;
  };
  std::vector<Case> cases = {
      {{"--headless", "--keys", "esc"}, false, false, false},
      {{"--help"}, false, false, false},
      {{"--headless", "--show", "none.ans"}, false, false, false},
      {{"--headless", "--keys", "esc", "notes.txt"}, false, false, false},
      {{"--headless", "--keys", "esc", "--pack", "pack.zip"}, false, false, false},
      {{"--headless", "--keys", "esc", "art.zip"}, false, true, false},
      {{"--headless", "--keys", "esc", "--pack", "pack.tar.gz"}, true, true, false},
  };
  // A picture needs the default font, which console-data installs.
  if (::access(picture::VgaFont::kDefaultPath, R_OK) == 0) {
    cases.push_back(
        {{"--headless", "--show", "notes.txt", "--png", "shot.png"}, false, false, true});
  }
  for (const Case& c : cases) {
    const std::string run = c.args.back();
    const std::string loaded = LoadedLibraries(c.args, dir);
    ASSERT_NE(loaded.find("libstdc++"), std::string::npos)
        << run << ": the loader's trace is missing:\n"
        << loaded;
    EXPECT_EQ(loaded.find("libSDL"), std::string::npos) << run << ":\n" << loaded;
    EXPECT_EQ(loaded.find("libsixel"), std::string::npos) << run << ":\n" << loaded;
    EXPECT_EQ(loaded.find("libarchive") != std::string::npos, c.libarchive) << run << ":\n"
                                                                            << loaded;
    EXPECT_EQ(loaded.find("libz.so.1") != std::string::npos, c.zlib) << run << ":\n" << loaded;
    EXPECT_EQ(loaded.find("libdeflate") != std::string::npos, c.libdeflate) << run << ":\n"
                                                                            << loaded;
  }
}

TEST(ZarneviewBinary, BadInputGivesExitCode2AndAClearMessage) {
  if (!HaveBinary()) GTEST_SKIP() << "no zarneview binary at " << ZARNE_BINARY;
  const TempDir dir;
  dir.Put("a.ans", "abc");
  ::mkdir(dir.File("sub").c_str(), 0755);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--bogus"}, "unknown host option '--bogus'"},
      {{"--headless", "--frobnicate=3", "--show", "a.ans"}, "'--frobnicate=3'"},
      {{"--headless", "--keys", "up sideways", "--dump", "d.txt"}, "'sideways'"},
      {{"--headless", "--keys", "@missing.keys"}, "missing.keys"},
      {{"--headless", "--show", "a.ans", "--dump", "no/such/dir/d.txt"}, "no/such/dir/d.txt"},
      {{"--headless", "--show", "a.ans", "--dump", "sub"}, "dump file 'sub'"},
      // Opens, but every write fails (a full disk).
      {{"--headless", "--show", "a.ans", "--dump", "/dev/full"},
       "cannot write the dump file '/dev/full'"},
      {{"--headless", "--keys"}, "--keys needs a value"},
      {{"--keys", "up"}, "--headless"},
      {{"--headless", "--show", "absent.ans"}, "absent.ans"},
      {{"--headless", "--show", "sub"}, "'sub'"},
      {{"--colors", "weird"}, "'weird'"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunBinary(c.args, dir.Str());
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    EXPECT_EQ(outcome.exit_code, 2) << joined;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << joined << ": " << outcome.err;
    EXPECT_EQ(outcome.out, "") << joined;
  }
  EXPECT_FALSE(fs::exists(dir.File("d.txt"))) << "a bad script leaves the dump file alone";
}

// A key file is read as it is used, and only a regular file is: a device, a pipe or a
// directory would be read without end or wait for a writer.
TEST(ZarneviewBinary, OnlyARegularFileIsAKeyFile) {
  if (!HaveBinary()) GTEST_SKIP() << "no zarneview binary at " << ZARNE_BINARY;
  const TempDir dir;
  dir.Put("a.ans", "abc");
  ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", dir.File("zero").c_str()), 0);
  dir.Put("outer.keys", "up @zero");
  for (const std::string name : {"/dev/zero", "zero", "pipe", ".", "outer.keys"}) {
    const Outcome outcome =
        RunBinary({"--headless", "--keys", "@" + name, "--show", "a.ans"}, dir.Str());
    EXPECT_EQ(outcome.exit_code, 2) << name << ": " << outcome.err;
    EXPECT_NE(outcome.err.find("is not a regular file"), std::string::npos)
        << name << ": " << outcome.err;
  }
}

// Every message that quotes a name from outside prints it escaped: a key file's token, the
// pack's path (missing, or a folder without a database), the file to show, an argument
// echoed back, the window host's font. So no terminal sequence in a name reaches the
// terminal (a title, a clear screen, the clipboard).
TEST(ZarneviewBinary, MessagesQuoteNamesEscaped) {
  if (!HaveBinary()) GTEST_SKIP() << "no zarneview binary at " << ZARNE_BINARY;
  const std::string hostile =
      "\x1B]0;PWNED\x07\xC2\x9B"
      "2J";
  const std::string escaped = "\\x1B]0;PWNED\\x07\\xC2\\x9B2J";
  const TempDir dir;
  dir.Put("a.ans", "abc");
  dir.Put("k.keys", "up " + hostile);
  ::mkdir(dir.File("folder-" + hostile).c_str(), 0755);
  dir.Put("folder-" + hostile + "/ZARNE.TRN", "news");  // a pack, with no ZARNE.DAT
  struct Case {
    std::vector<std::string> args;
    int exit_code;
  };
  const std::vector<Case> cases = {
      {{"--headless", "--keys", "@k.keys", "--show", "a.ans"}, 2},
      {{"--headless", "--keys", "esc", "--pack", "missing-" + hostile}, 2},
      {{"--headless", "--keys", "esc", "--pack", "folder-" + hostile}, 1},
      {{"--headless", "--show", "missing-" + hostile}, 2},
      {{"--headless", "--" + hostile}, 2},
      {{"--window", "--font", "missing-" + hostile}, 2},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));  // the names themselves would act on the terminal
    const Case& c = cases[i];
    const Outcome outcome = RunBinary(c.args, dir.Str());
    EXPECT_EQ(outcome.err.find_first_of("\x1B\x07\x9B"), std::string::npos) << outcome.err;
    if (c.args.front() == "--window" && outcome.err.find("lacks") != std::string::npos) {
      continue;  // a build without the window host
    }
    EXPECT_EQ(outcome.exit_code, c.exit_code) << outcome.err;
    EXPECT_NE(outcome.err.find(escaped), std::string::npos) << outcome.err;
  }
}

TEST(ZarneviewBinary, HelpAndVersion) {
  if (!HaveBinary()) GTEST_SKIP() << "no zarneview binary at " << ZARNE_BINARY;
  const TempDir dir;
  const Outcome help = RunBinary({"--help"}, dir.Str());
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("usage: zarneview"), std::string::npos);
  EXPECT_NE(help.out.find("--headless"), std::string::npos);
  const Outcome version = RunBinary({"--version"}, dir.Str());
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out.rfind("zarneview ", 0), 0u);
}

}  // namespace
}  // namespace headless
