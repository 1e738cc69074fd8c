#pragma once
// Asks the terminal which pictures it can show: a kitty graphics query (a=q, a 1x1 image
// the terminal checks and forgets) and behind it the primary device attributes request
// (DA1) as a fence. Between them go the questions of the picture's room: the cell size in
// pixels (CSI 16 t), the text area's size in pixels (CSI 14 t) and the largest sixel image
// (XTSMGRAPHICS, CSI ? 2 ; 1 S); a terminal that doesn't know one ignores it. Every
// terminal answers DA1, and answers in order, so once its reply is in, a reply that hasn't
// come won't come. Sixel is attribute 4 of the DA1 reply; kitty graphics is an OK to the
// query's id. A terminal that answers nothing costs the time limit once.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pixels {

// The terminal as the probe sees it; the terminal host supplies its descriptors and clock,
// tests a fake.
class ProbeChannel {
 public:
  virtual ~ProbeChannel() = default;
  virtual void Write(std::string_view bytes) = 0;
  // Up to buffer.size() bytes that arrive within timeout_ms; 0 when none came in time.
  virtual std::size_t Read(std::span<char> buffer, int timeout_ms) = 0;
  virtual std::int64_t NowMs() = 0;
};

struct GraphicsSupport {
  bool answered = false;  // the DA1 fence came back in time
  bool sixel = false;
  bool kitty = false;
  // Sizes in pixels the terminal reported; 0 when it didn't.
  int cell_width_px = 0;  // CSI 6 ; height ; width t
  int cell_height_px = 0;
  int text_width_px = 0;  // CSI 4 ; height ; width t
  int text_height_px = 0;
  int sixel_max_width_px = 0;  // CSI ? 2 ; 0 ; width ; height S
  int sixel_max_height_px = 0;
  // Bytes that came in and were no reply (keys typed meanwhile), for the key input.
  std::string other_input;
};

inline constexpr std::uint32_t kKittyQueryId = 0x7A51;
inline constexpr int kProbeTimeLimitMs = 250;

// The query the probe sends: the kitty query, the size questions, then the DA1 fence.
std::string GraphicsQuery();

// Sends GraphicsQuery() and reads the replies until the fence or the time limit.
GraphicsSupport ProbeGraphics(ProbeChannel& channel, int time_limit_ms = kProbeTimeLimitMs);

// The support the replies in `input` show, with the bytes that were no reply. `answered`
// is whether the DA1 reply is among them.
GraphicsSupport ParseProbeReplies(std::string_view input);

}  // namespace pixels
