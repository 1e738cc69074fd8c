// The terminal host's key decoder on any bytes. The first bytes choose the pieces the bytes
// arrive in and the gaps between them. Read within the Esc timeout, the pieces must give
// the same keys as the whole read at once; read with any gaps, every event is a key the
// keyboard can hold, and once the timeout has run out nothing waits.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "hosts/terminal/key_decoder.hpp"

namespace {

using terminal::KeyDecoder;
using terminal::KeyEvent;

struct Piece {
  std::size_t length = 0;
  std::uint64_t gap_micros = 0;  // in front of the piece's bytes
};

// Feeds the bytes in the pieces (cycled), then lets the timeout run out.
std::vector<KeyEvent> Decode(std::span<const std::uint8_t> bytes,
                             const std::vector<Piece>& pieces) {
  KeyDecoder decoder;
  std::vector<KeyEvent> events;
  std::uint64_t now = 1'000'000;
  // Empty reads too, but only one round of them when no length moves on.
  const bool moving =
      std::any_of(pieces.begin(), pieces.end(), [](const Piece& p) { return p.length > 0; });
  for (std::size_t i = 0; !bytes.empty() && (i < pieces.size() || (moving && !pieces.empty()));
       ++i) {
    const Piece& piece = pieces[i % pieces.size()];
    const std::size_t n = std::min(piece.length, bytes.size());
    // The clock moves only in front of bytes, so that a gap within the timeout stays one.
    if (n > 0) now += piece.gap_micros;
    decoder.Expire(now, events);
    decoder.Feed(bytes.first(n), now, events);
    if (const auto deadline = decoder.Deadline()) FUZZ_CHECK(*deadline > now);
    bytes = bytes.subspan(n);
  }
  decoder.Feed(bytes, now, events);
  now += KeyDecoder::kEscTimeoutMicros;
  decoder.Expire(now, events);
  FUZZ_CHECK(!decoder.Deadline().has_value());
  return events;
}

void CheckEvents(const std::vector<KeyEvent>& events) {
  for (const KeyEvent& event : events) {
    if (event.kind != KeyEvent::Kind::kKey) continue;
    // An ordinary key 0 would read as the first half of an extended key, and an extended
    // key of scan code 0 as the ordinary key 0 followed by another.
    FUZZ_CHECK(event.key.code != 0 || event.key.scan != 0);
    if (event.key.code != 0) FUZZ_CHECK(event.key.scan == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const std::size_t piece_count = 1 + input.Byte() % 8;
  std::vector<Piece> within;  // gaps shorter than the timeout
  std::vector<Piece> any;     // gaps of any length, the timeout included
  for (std::size_t i = 0; i < piece_count; ++i) {
    const std::size_t length = input.Byte() % 16;
    const std::uint8_t gap = input.Byte();
    within.push_back({length, gap * (KeyDecoder::kEscTimeoutMicros - 1) / 255});
    any.push_back({length, gap * (2 * KeyDecoder::kEscTimeoutMicros) / 255});
  }
  const std::span<const std::uint8_t> bytes = input.Rest();

  const std::vector<KeyEvent> whole = Decode(bytes, {});
  CheckEvents(whole);
  FUZZ_CHECK(Decode(bytes, within) == whole);
  CheckEvents(Decode(bytes, any));
  return 0;
}
