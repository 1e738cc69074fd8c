// The graphics probe on any replies. The first bytes choose the pieces the replies arrive
// in, a millisecond apart. The probe must get from the pieces what the whole of the bytes
// it read gives at once, keep every byte that is no reply for the key input, and find
// sixel only in a device attributes reply and kitty only in a graphics reply.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "hosts/pixels/graphics_probe.hpp"

namespace {

class PieceTerminal final : public pixels::ProbeChannel {
 public:
  PieceTerminal(std::string_view bytes, std::vector<std::size_t> lengths)
      : bytes_(bytes), lengths_(std::move(lengths)) {}

  void Write(std::string_view) override {}
  std::size_t Read(std::span<char> buffer, int timeout_ms) override {
    if (bytes_.empty()) {
      now_ms_ += timeout_ms;
      return 0;
    }
    now_ms_ += 1;
    const std::size_t piece = std::max<std::size_t>(1, lengths_[next_++ % lengths_.size()]);
    const std::size_t n = std::min({piece, buffer.size(), bytes_.size()});
    std::memcpy(buffer.data(), bytes_.data(), n);
    handed_out_.append(bytes_.substr(0, n));
    bytes_.remove_prefix(n);
    return n;
  }
  std::int64_t NowMs() override { return now_ms_; }

  const std::string& HandedOut() const { return handed_out_; }

 private:
  std::string_view bytes_;
  std::vector<std::size_t> lengths_;
  std::size_t next_ = 0;
  std::string handed_out_;
  std::int64_t now_ms_ = 0;
};

bool Same(const pixels::GraphicsSupport& a, const pixels::GraphicsSupport& b) {
  return a.answered == b.answered && a.sixel == b.sixel && a.kitty == b.kitty &&
         a.other_input == b.other_input;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const std::size_t piece_count = 1 + input.Byte() % 8;
  std::vector<std::size_t> lengths;
  for (std::size_t i = 0; i < piece_count; ++i) lengths.push_back(input.Byte() % 64);
  const auto rest = input.Rest();
  const std::string_view bytes(reinterpret_cast<const char*>(rest.data()), rest.size());

  const pixels::GraphicsSupport whole = pixels::ParseProbeReplies(bytes);
  FUZZ_CHECK(whole.other_input.size() <= bytes.size());
  if (whole.sixel) FUZZ_CHECK(whole.answered);
  if (whole.kitty) FUZZ_CHECK(bytes.find("\x1B_G") != std::string_view::npos);
  if (bytes.find('\x1B') == std::string_view::npos) FUZZ_CHECK(whole.other_input == bytes);

  // A millisecond a piece: the time limit is reached only by a long enough input.
  PieceTerminal terminal(bytes, lengths);
  const pixels::GraphicsSupport probed = pixels::ProbeGraphics(terminal, 100'000);
  FUZZ_CHECK(Same(probed, pixels::ParseProbeReplies(terminal.HandedOut())));
  if (!probed.answered) FUZZ_CHECK(terminal.HandedOut() == bytes);
  return 0;
}
