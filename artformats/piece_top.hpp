#pragma once
// How much of an art file in a decoded format draws its first rows, so that a picture of
// its top (a thumbnail) reads no more of a large file than it shows. The part is given to
// the decoder as if it were the whole file (ReadArtTop): the decoder makes the rows it
// holds and notes it as cut, which the caller knows it is.

#include <cstddef>
#include <cstdint>
#include <span>

#include "artformats/decoded_art.hpp"
#include "artformats/sauce_hints.hpp"

namespace artformats {

// What TopPartOf reads of a file's start: the longest header it looks at, and the most
// that FormatOf needs (kSignatureBytes).
inline constexpr std::size_t kTopStartBytes = 16;
// The most of a file's start that a top takes, whatever its header claims.
inline constexpr std::size_t kMaxTopBytes = std::size_t{4} << 20;
// The most that a stream format's top takes: its rows have no fixed size.
inline constexpr std::size_t kStreamTopBytes = std::size_t{256} << 10;

// The part of the content (the file without its SAUCE bytes) that holds its first rows:
// its first `head_bytes`, then, for a format that keeps its font and palette behind the
// cells, its last `end_bytes`. Together at most the content; the whole content when the
// part would be no smaller.
struct TopPart {
  std::size_t head_bytes = 0;
  std::size_t end_bytes = 0;
};

// For a file of `format` whose content is `content_size` bytes and starts with `start`
// (its first kTopStartBytes, or all of a shorter file), to draw its first `rows` rows.
// A row is taken at the most bytes the format can spend on it without lying about its
// size; a file that spends more (a run of no cells, a run cut at a row's end) shows fewer
// rows.
TopPart TopPartOf(ArtFormat format, std::span<const std::uint8_t> start, std::uint64_t content_size,
                  const SauceHints& hints, int rows);

}  // namespace artformats
