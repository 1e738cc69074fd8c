// The terminal's key decoder: byte sequences of the terminals to BIOS keys, in one read
// or split across reads, and the lone Esc's timeout.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hosts/terminal/key_decoder.hpp"

namespace terminal {
namespace {

using platform::BiosKey;
using platform::ExtendedKey;
using platform::OrdinaryKey;

KeyEvent Key(BiosKey key) { return KeyEvent{KeyEvent::Kind::kKey, key}; }
const KeyEvent kBreak{KeyEvent::Kind::kBreak, {}};
using host_common::LookBackKey;
KeyEvent LookBackOf(LookBackKey key) { return KeyEvent{KeyEvent::Kind::kLookBack, {}, key}; }
const KeyEvent kSuspend{KeyEvent::Kind::kSuspend, {}};

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Feeds the reads at the given times, then lets every timeout run out.
std::vector<KeyEvent> Decode(const std::vector<std::pair<std::uint64_t, std::string>>& reads) {
  KeyDecoder decoder;
  std::vector<KeyEvent> events;
  std::uint64_t last = 0;
  for (const auto& [at, bytes] : reads) {
    decoder.Feed(Bytes(bytes), at, events);
    last = at;
  }
  decoder.Expire(last + KeyDecoder::kEscTimeoutMicros, events);
  return events;
}

std::string Describe(const std::vector<KeyEvent>& events) {
  std::string text;
  for (const KeyEvent& e : events) {
    if (e.kind == KeyEvent::Kind::kBreak) {
      text += "break ";
    } else if (e.kind == KeyEvent::Kind::kSuspend) {
      text += "suspend ";
    } else if (e.kind == KeyEvent::Kind::kLookBack) {
      text += "look-back:" + std::to_string(static_cast<int>(e.look_back)) + " ";
    } else {
      text += std::to_string(e.key.code) + "," + std::to_string(e.key.scan) + " ";
    }
  }
  return text;
}

struct KeyCase {
  const char* name;
  std::string input;
  std::vector<KeyEvent> keys;
};

const std::vector<KeyCase>& KeyCases() {
  using platform::scan::kDown, platform::scan::kUp, platform::scan::kLeft, platform::scan::kRight,
      platform::scan::kF1, platform::scan::kF2;
  static const std::vector<KeyCase> cases{
      {"CSI arrows (xterm, tmux, rxvt, Linux)",
       "\x1b[A\x1b[B\x1b[D\x1b[C",
       {Key(ExtendedKey(kUp)), Key(ExtendedKey(kDown)), Key(ExtendedKey(kLeft)),
        Key(ExtendedKey(kRight))}},
      {"SS3 arrows (application cursor mode)",
       "\x1bOA\x1bOB\x1bOD\x1bOC",
       {Key(ExtendedKey(kUp)), Key(ExtendedKey(kDown)), Key(ExtendedKey(kLeft)),
        Key(ExtendedKey(kRight))}},
      {"arrows with a modifier",
       "\x1b[1;5A\x1b[1;2B",
       {Key(ExtendedKey(kUp)), Key(ExtendedKey(kDown))}},
      {"F1 F2 as SS3 (xterm, tmux, screen)",
       "\x1bOP\x1bOQ",
       {Key(ExtendedKey(kF1)), Key(ExtendedKey(kF2))}},
      {"F1 F2 as CSI (rxvt, VT220)",
       "\x1b[11~\x1b[12~",
       {Key(ExtendedKey(kF1)), Key(ExtendedKey(kF2))}},
      {"F1 F2 as CSI with a modifier",
       "\x1b[1;2P\x1b[12;5~",
       {Key(ExtendedKey(kF1)), Key(ExtendedKey(kF2))}},
      {"F1 F2 of the Linux console",
       "\x1b[[A\x1b[[B",
       {Key(ExtendedKey(kF1)), Key(ExtendedKey(kF2))}},
      {"Enter Space Tab",
       "\r \t",
       {Key(OrdinaryKey(13)), Key(OrdinaryKey(32)), Key(OrdinaryKey(9))}},
      {"keypad Enter in application mode", "\x1bOM", {Key(OrdinaryKey(13))}},
      {"Backspace as DEL and as BS", "\x7f\x08", {Key(OrdinaryKey(8)), Key(OrdinaryKey(8))}},
      {"lone Esc by timeout", "\x1b", {Key(OrdinaryKey(27))}},
      {"Esc twice", "\x1b\x1b", {Key(OrdinaryKey(27)), Key(OrdinaryKey(27))}},
      {"Alt with a letter, either case",
       "\x1b"
       "d\x1b"
       "D\x1bq\x1bz",
       {Key(ExtendedKey(32)), Key(ExtendedKey(32)), Key(ExtendedKey(16)), Key(ExtendedKey(44))}},
      {"Alt+O is told from SS3 by timeout", "\x1bO", {Key(ExtendedKey(24))}},
      {"printable ASCII",
       "aZ9~",
       {Key(OrdinaryKey('a')), Key(OrdinaryKey('Z')), Key(OrdinaryKey('9')),
        Key(OrdinaryKey('~'))}},
      {"UTF-8 to code page 437 (xterm's Alt+D is a-umlaut)",
       "\xc3\xa9\xc3\xa4\xc3\x84\xe2\x96\x91",
       {Key(OrdinaryKey(130)), Key(OrdinaryKey(132)), Key(OrdinaryKey(142)),
        Key(OrdinaryKey(0xB0))}},
      {"characters without a code page 437 form, or a control picture, dropped",
       "\xe2\x82\xac\xe2\x98\xba\xf0\x9f\x98\x80x",
       {Key(OrdinaryKey('x'))}},
      {"broken UTF-8 dropped", "\xa9\xc3x\xff", {Key(OrdinaryKey('x'))}},
      {"Ctrl-C is Ctrl-Break, Ctrl-Z suspends", "\x03\x1a", {kBreak, kSuspend}},
      {"Ctrl-C breaks into a sequence", "\x1b[1\x03", {kBreak}},
      {"unknown sequences dropped whole",
       "\x1b[3~\x1b[15~\x1bOS\x1b[[C\x1b[Z\x1b[a"
       "x",
       {Key(OrdinaryKey('x'))}},
      {"terminal replies and mouse reports dropped",
       "\x1b[?1;2c\x1b[<0;10;5M\x1b[24;80R"
       "x",
       {Key(OrdinaryKey('x'))}},
      {"late graphics replies dropped whole",
       "\x1b_Gi=31313;OK\x1b\\\x1b[6;20;10t\x1b[?2;0;1000;1000S\x1b_G;E\x1b\x1b\\"
       "x",
       {Key(OrdinaryKey('x'))}},
      {"Alt with a digit or a non-ASCII character dropped",
       "\x1b"
       "1\x1b\xc3\xa9x",
       {Key(OrdinaryKey('x'))}},
      {"an overlong sequence dropped to its end",
       "\x1b[" + std::string(100, '1') + "A" + "x",
       {Key(OrdinaryKey('x'))}},
      {"an Esc breaks an unfinished sequence off", "\x1b[1\x1b[B", {Key(ExtendedKey(kDown))}},
      {"look-back keys: PgUp PgDn with any modifier, Shift+Home, Shift+End",
       "\x1b[5~\x1b[6~\x1b[5;2~\x1b[6;5~\x1b[1;2H\x1b[1;2F",
       {LookBackOf(LookBackKey::kPageUp), LookBackOf(LookBackKey::kPageDown),
        LookBackOf(LookBackKey::kPageUp), LookBackOf(LookBackKey::kPageDown),
        LookBackOf(LookBackKey::kTop), LookBackOf(LookBackKey::kLive)}},
      {"Home and End without Shift, or with Ctrl, are no keys",
       "\x1b[H\x1b[F\x1b[1;5H\x1bOH"
       "x",
       {Key(OrdinaryKey('x'))}},
      {"Ctrl-Space is no key", std::string(1, '\0') + "x", {Key(OrdinaryKey('x'))}},
  };
  return cases;
}

TEST(KeyDecoder, DecodesEachSequenceInOneRead) {
  for (const KeyCase& c : KeyCases()) {
    EXPECT_EQ(Describe(Decode({{0, c.input}})), Describe(c.keys)) << c.name;
  }
}

TEST(KeyDecoder, DecodesEachSequenceSplitAcrossReads) {
  for (const KeyCase& c : KeyCases()) {
    // Every split in two, and every byte a read of its own, all within the timeout.
    for (std::size_t cut = 1; cut < c.input.size(); ++cut) {
      EXPECT_EQ(Describe(Decode({{0, c.input.substr(0, cut)}, {1000, c.input.substr(cut)}})),
                Describe(c.keys))
          << c.name << ", cut at " << cut;
    }
    std::vector<std::pair<std::uint64_t, std::string>> bytes;
    for (std::size_t i = 0; i < c.input.size(); ++i)
      bytes.push_back({i * 100, c.input.substr(i, 1)});
    EXPECT_EQ(Describe(Decode(bytes)), Describe(c.keys)) << c.name << ", byte by byte";
  }
}

TEST(KeyDecoder, EscFollowedLateIsTheEscKey) {
  // The rest arrives after the timeout: Esc, then '[' and 'A' as typed characters.
  EXPECT_EQ(Describe(Decode({{0, "\x1b"}, {KeyDecoder::kEscTimeoutMicros + 5000, "[A"}})),
            Describe({Key(OrdinaryKey(27)), Key(OrdinaryKey('[')), Key(OrdinaryKey('A'))}));
  // An unfinished sequence that stalls is dropped, and what follows counts on its own.
  EXPECT_EQ(Describe(Decode({{0, "\x1b[1"}, {KeyDecoder::kEscTimeoutMicros + 1, "x"}})),
            Describe({Key(OrdinaryKey('x'))}));
}

TEST(KeyDecoder, EscWaitsForItsTimeoutExactly) {
  KeyDecoder decoder;
  std::vector<KeyEvent> events;
  EXPECT_FALSE(decoder.Deadline());
  decoder.Feed(Bytes("\x1b"), 1'000'000, events);
  ASSERT_TRUE(decoder.Deadline());
  EXPECT_EQ(*decoder.Deadline(), 1'000'000 + KeyDecoder::kEscTimeoutMicros);
  decoder.Expire(1'000'000 + KeyDecoder::kEscTimeoutMicros - 1, events);
  EXPECT_TRUE(events.empty());
  decoder.Expire(1'000'000 + KeyDecoder::kEscTimeoutMicros, events);
  EXPECT_EQ(Describe(events), Describe({Key(OrdinaryKey(27))}));
  EXPECT_FALSE(decoder.Deadline());
}

}  // namespace
}  // namespace terminal
