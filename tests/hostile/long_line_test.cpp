// An art file that is one endless line: keys pressed while it is being written pause it,
// abort it or break the program within one piece of output, and a pause changes none of
// the bytes that reach the console. A host of the test's own types each key once the
// program has written a given amount, which the scripted host's clock can't express.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.hpp"
#include "platform/pc.hpp"
#include "tests/hostile/hostile_support.hpp"
#include "tests/viewer/viewer_fixture.hpp"
#include "viewer/program.hpp"

namespace hostile_test {
namespace {

constexpr std::uint8_t kArtByte = 'Q';  // no text of the viewer's own holds it
constexpr std::string_view kPromptStart = "] - Pause";
constexpr std::uint64_t kPieceBytes = 4096;

struct PlannedKey {
  std::optional<platform::BiosKey> key;  // none: a Ctrl-Break
  std::uint64_t after_art_bytes = 0;     // typed at the first poll after this much art
};

// A virtual clock that moves only in waits; keys typed one at a time, each when the
// keyboard is empty and enough of the art has gone out. It counts the art bytes written
// and keeps a digest of the bytes between the display's clear screen and its prompt.
class PlannedKeysHost final : public platform::Host {
 public:
  explicit PlannedKeysHost(std::vector<PlannedKey> plan) : plan_(std::move(plan)) {}

  std::uint64_t NowMicros() override { return now_micros_; }
  std::uint64_t TimeOfDayMicros() override { return 0; }
  void SleepUntil(std::uint64_t deadline_micros) override {
    now_micros_ = std::max(now_micros_, deadline_micros);
  }

  void WaitForKeys(platform::Keyboard& keyboard, std::uint64_t deadline_micros) override {
    if (!keyboard.HasKey() && !keyboard.BreakPending() && next_ < plan_.size() &&
        art_bytes_ >= plan_[next_].after_art_bytes) {
      const PlannedKey& planned = plan_[next_++];
      if (planned.key) {
        keyboard.Type(*planned.key);
      } else {
        keyboard.SignalBreak();
      }
      typed_at_art_bytes_.push_back(art_bytes_);
    }
    if (keyboard.HasKey() || keyboard.BreakPending()) return;
    if (deadline_micros == platform::kForever) {
      blocked_at_art_bytes_.push_back(art_bytes_);
      if (next_ == plan_.size()) throw platform::ProgramEnd{platform::kExitScriptEnded};
      return;  // the next key is typed at the next call
    }
    now_micros_ = std::max(now_micros_ + platform::kPollMicros, deadline_micros);
  }

  void AfterOutput(std::span<const std::uint8_t> bytes) override {
    if (bytes.empty()) {  // a clear screen: a display starts, unless one has ended
      if (prompt_written_) return;
      display_digest_ = kDigestStart;
      display_bytes_ = 0;
      in_display_ = true;
      return;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.find(kPromptStart) != std::string_view::npos) {
      prompt_written_ = true;
      in_display_ = false;
    }
    art_bytes_ += static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), kArtByte));
    if (!in_display_) return;
    for (const std::uint8_t byte : bytes) display_digest_ = (display_digest_ ^ byte) * kDigestPrime;
    display_bytes_ += bytes.size();
  }

  static constexpr std::uint64_t kDigestStart = 0xCBF29CE484222325ull;
  static constexpr std::uint64_t kDigestPrime = 0x100000001B3ull;

  std::vector<PlannedKey> plan_;
  std::size_t next_ = 0;
  std::uint64_t now_micros_ = 0;
  std::uint64_t art_bytes_ = 0;
  std::vector<std::uint64_t> typed_at_art_bytes_;
  std::vector<std::uint64_t> blocked_at_art_bytes_;
  bool in_display_ = false;
  bool prompt_written_ = false;
  std::uint64_t display_digest_ = kDigestStart;
  std::uint64_t display_bytes_ = 0;
};

std::uint64_t LongLineBytes() { return FullSize() ? 256 * kMiB : 8 * kMiB; }

struct Session {
  int exit_code = -1;
  PlannedKeysHost host;
};

void RunOnLongLine(const viewer_test::FixturePack& pack, Session& session) {
  platform::Pc pc(session.host, pack.Dir().string());
  session.exit_code = platform::RunProgram(pc, [&] { viewer::ProgramMain(pc, {}); });
}

// Enter on the only file; the key under test once 1 MiB of the line has gone out; then
// keys that end the run whatever the display did.
TEST(LongLine, KeysDuringTheLineTakeEffectWithinOnePiece) {
  constexpr std::uint64_t kKeyAt = kMiB;
  const platform::BiosKey enter = platform::OrdinaryKey(13);
  const platform::BiosKey esc = platform::OrdinaryKey(27);
  struct Case {
    std::string name;
    std::optional<platform::BiosKey> key;
    int exit_code = 0;
  };
  const std::vector<Case> cases = {
      {"Esc", esc, platform::kExitNormal},
      {"Space", platform::OrdinaryKey(32), platform::kExitNormal},
      {"Enter", enter, platform::kExitNormal},
      {"Alt+D", platform::ExtendedKey(32), platform::kExitNormal},
      {"Ctrl-Break", std::nullopt, platform::kExitCtrlBreak},
  };
  viewer_test::FixturePack pack;
  const std::uint64_t size = LongLineBytes();
  WriteRepeated(pack.Dir() / "LONG.ZAR", std::string(1, static_cast<char>(kArtByte)), size);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session session{-1, PlannedKeysHost({{enter, 0}, {c.key, kKeyAt}, {esc, 0}, {esc, 0}})};

    RunOnLongLine(pack, session);

    EXPECT_EQ(session.exit_code, c.exit_code);
    const PlannedKeysHost& host = session.host;
    ASSERT_GE(host.typed_at_art_bytes_.size(), 2u);
    const std::uint64_t typed_at = host.typed_at_art_bytes_[1];
    EXPECT_GE(typed_at, kKeyAt);
    EXPECT_LE(typed_at, kKeyAt + kPieceBytes) << "no key check within the line";
    EXPECT_LE(host.art_bytes_ - typed_at, c.name == "Alt+D" ? kPieceBytes : 0u)
        << "art written after the key";
    EXPECT_FALSE(host.prompt_written_) << "the display ran to its end";
  }
}

// "P" in the middle of the line stops the output until Space; the display then goes on to
// its end, and the console has received exactly the file's bytes.
TEST(LongLine, PauseInTheLineStopsTheOutputAndKeepsEveryByte) {
  const platform::BiosKey enter = platform::OrdinaryKey(13);
  viewer_test::FixturePack pack;
  const std::uint64_t size = LongLineBytes();
  // A colour code, the endless line, and a short last line.
  const std::string lead = "\x1B[1;33mstart ";
  const std::string pattern = "QQQQQQQ\x1B[0;3";
  WriteRepeated(pack.Dir() / "LONG.ZAR", pattern, size, lead);
  {
    std::ofstream out(pack.Dir() / "LONG.ZAR", std::ios::binary | std::ios::app);
    out << "\r\nlast line, its end the last art byte: Q";
  }
  const FileDigest file = DigestOf(pack.Dir() / "LONG.ZAR");
  const auto art_in = [](std::string_view text) {
    return static_cast<std::uint64_t>(std::count(text.begin(), text.end(), kArtByte));
  };
  const std::uint64_t art_in_file =
      size / pattern.size() * art_in(pattern) +
      art_in(std::string_view(pattern).substr(0, size % pattern.size())) + 1;
  // Enter only once all the art is out: at the end prompt.
  Session session{-1, PlannedKeysHost({{enter, 0},
                                       {platform::OrdinaryKey('p'), kMiB},
                                       {platform::OrdinaryKey('x'), 0},
                                       {platform::OrdinaryKey(32), 0},
                                       {enter, art_in_file},
                                       {platform::OrdinaryKey(27), 0}})};

  RunOnLongLine(pack, session);

  EXPECT_EQ(session.exit_code, platform::kExitNormal);
  const PlannedKeysHost& host = session.host;
  ASSERT_GE(host.typed_at_art_bytes_.size(), 5u);
  // The pause waits for keys before any more art goes out: "x" is read and dropped there,
  // and only Space lets the display go on.
  EXPECT_EQ(host.typed_at_art_bytes_[2], host.typed_at_art_bytes_[1]);
  EXPECT_EQ(host.typed_at_art_bytes_[3], host.typed_at_art_bytes_[1]);
  EXPECT_LT(host.typed_at_art_bytes_[1], size / 2);
  EXPECT_TRUE(host.prompt_written_);
  EXPECT_EQ(host.typed_at_art_bytes_[4], art_in_file);
  EXPECT_EQ(host.display_bytes_, file.size);
  EXPECT_EQ(host.display_digest_, file.hash) << "the bytes sent differ from the file's";
}

}  // namespace
}  // namespace hostile_test
