// The graphics probe against scripted terminals on a fake clock: ones that answer, one
// that refuses the kitty query, one that stays silent, replies cut into pieces, keys typed
// while the probe waits.

#include "hosts/pixels/graphics_probe.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>

namespace pixels_test {
namespace {

using pixels::GraphicsSupport;
using pixels::kKittyQueryId;

// Bytes that arrive at a time after the query is written.
struct Arrival {
  std::int64_t at_ms;
  std::string bytes;
};

class ScriptedTerminal final : public pixels::ProbeChannel {
 public:
  explicit ScriptedTerminal(std::vector<Arrival> script) : script_(script.begin(), script.end()) {}

  void Write(std::string_view bytes) override { written_ += bytes; }
  std::size_t Read(std::span<char> buffer, int timeout_ms) override {
    if (script_.empty() || script_.front().at_ms > now_ms_ + timeout_ms) {
      now_ms_ += timeout_ms;
      return 0;
    }
    now_ms_ = std::max(now_ms_, script_.front().at_ms);
    std::string& bytes = script_.front().bytes;
    const std::size_t n = std::min(buffer.size(), bytes.size());
    std::memcpy(buffer.data(), bytes.data(), n);
    bytes.erase(0, n);
    if (bytes.empty()) script_.pop_front();
    return n;
  }
  std::int64_t NowMs() override { return now_ms_; }

  const std::string& Written() const { return written_; }

 private:
  std::deque<Arrival> script_;
  std::string written_;
  std::int64_t now_ms_ = 0;
};

const std::string kKittyOk = "\x1B_Gi=" + std::to_string(kKittyQueryId) + ";OK\x1B\\";

struct Case {
  const char* name;
  std::vector<Arrival> script;
  bool answered;
  bool sixel;
  bool kitty;
  std::string other_input;
  std::int64_t done_at_ms;  // when the probe returns on the fake clock
};

TEST(GraphicsProbe, TerminalsThatAnswerRefuseOrStaySilent) {
  const Case cases[] = {
      {"kitty", {{3, kKittyOk + "\x1B[?62;22c"}}, true, false, true, "", 3},
      {"xterm as a VT340", {{2, "\x1B[?63;1;2;4;6;9;15;22c"}}, true, true, false, "", 2},
      {"both, replies in pieces",
       {{1, kKittyOk.substr(0, 5)}, {4, kKittyOk.substr(5) + "\x1B[?62;4"}, {9, "c"}},
       true,
       true,
       true,
       "",
       9},
      {"refuses the kitty query",
       {{2, "\x1B_Gi=" + std::to_string(kKittyQueryId) + ";ENOTSUP:no\x1B\\\x1B[?64;4c"}},
       true,
       true,
       false,
       "",
       2},
      {"OK for another id", {{2, "\x1B_Gi=31;OK\x1B\\\x1B[?64;14;44c"}}, true, false, false, "", 2},
      {"neither, keys typed meanwhile",
       {{1, "q"}, {5, "\x1B[A\x1B[?1;2c"}},
       true,
       false,
       false,
       "q\x1B[A",
       5},
      {"silent", {}, false, false, false, "", pixels::kProbeTimeLimitMs},
      {"answers after the limit",
       {{400, "\x1B[?62;4c"}},
       false,
       false,
       false,
       "",
       pixels::kProbeTimeLimitMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedTerminal terminal(c.script);
    const GraphicsSupport support = pixels::ProbeGraphics(terminal);
    EXPECT_EQ(terminal.Written(), pixels::GraphicsQuery());
    EXPECT_EQ(support.answered, c.answered);
    EXPECT_EQ(support.sixel, c.sixel);
    EXPECT_EQ(support.kitty, c.kitty);
    EXPECT_EQ(support.other_input, c.other_input);
    EXPECT_EQ(terminal.NowMs(), c.done_at_ms);
  }
}

TEST(GraphicsProbe, QueryIsTheKittyQueryTheSizeQuestionsThenTheFence) {
  const std::string query = pixels::GraphicsQuery();
  EXPECT_TRUE(query.starts_with("\x1B_G"));
  EXPECT_NE(query.find("a=q"), std::string::npos);
  EXPECT_TRUE(query.ends_with("\x1B\\\x1B[16t\x1B[14t\x1B[?2;1S\x1B[c"));
}

// The size reports among the replies; a malformed or failed one tells nothing and is no key.
TEST(GraphicsProbe, SizeReportsAreTakenOnlyWhenWellFormed) {
  struct SizeCase {
    const char* name;
    std::string replies;
    int cell_w, cell_h, text_w, text_h, max_w, max_h;
  };
  const SizeCase cases[] = {
      {"all three", "\x1B[6;20;10t\x1B[4;500;800t\x1B[?2;0;1000;1000S\x1B[?62;4c", 10, 20, 800, 500,
       1000, 1000},
      {"the sixel read failed", "\x1B[?2;3;0S\x1B[?62;4c", 0, 0, 0, 0, 0, 0},
      {"a report with too few numbers", "\x1B[6;20t\x1B[4;;800t\x1B[?62c", 0, 0, 0, 0, 0, 0},
      {"absurd sizes", "\x1B[6;0;-5t\x1B[4;99999999;800t\x1B[?62c", 0, 0, 800, 0, 0, 0},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const GraphicsSupport s = pixels::ParseProbeReplies(c.replies);
    EXPECT_TRUE(s.answered);
    EXPECT_EQ(s.other_input, "");
    EXPECT_EQ(s.cell_width_px, c.cell_w);
    EXPECT_EQ(s.cell_height_px, c.cell_h);
    EXPECT_EQ(s.text_width_px, c.text_w);
    EXPECT_EQ(s.text_height_px, c.text_h);
    EXPECT_EQ(s.sixel_max_width_px, c.max_w);
    EXPECT_EQ(s.sixel_max_height_px, c.max_h);
  }
}

}  // namespace
}  // namespace pixels_test
