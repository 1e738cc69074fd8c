#include "picture/row_deflate.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <utility>

#include "picture/huffman_codes.hpp"
#include "picture/zlib_compressor.hpp"

namespace picture {
namespace {

constexpr std::size_t kMinMatch = 3;
constexpr std::size_t kMaxMatch = 258;
constexpr std::size_t kMaxDistance = 32768;
constexpr std::size_t kLiteralSymbols = 286;  // 256 bytes, the block's end, 29 lengths
constexpr std::size_t kDistanceSymbols = 30;
constexpr std::uint32_t kEndOfBlock = 256;

// A literal byte (distance 0) or a match of `length` bytes from `distance` back.
struct Token {
  std::uint16_t length = 0;  // the byte itself for a literal
  std::uint16_t distance = 0;
};

// A length or distance as its symbol and the extra bits after the symbol's code.
struct Symbol {
  std::uint32_t symbol = 0;
  Code extra;
};

constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

constexpr std::array<Symbol, kMaxMatch + 1> MakeLengthSymbols() {
  std::array<Symbol, kMaxMatch + 1> symbols{};
  for (std::size_t index = 0; index < kLengthBase.size(); ++index) {
    const std::size_t last =
        index + 1 < kLengthBase.size() ? kLengthBase[index + 1] - 1U : kMaxMatch;
    for (std::size_t length = kLengthBase[index]; length <= last; ++length) {
      symbols[length] = {
          257 + static_cast<std::uint32_t>(index),
          {static_cast<std::uint32_t>(length - kLengthBase[index]), kLengthExtra[index]}};
    }
  }
  return symbols;
}
constexpr auto kLengthSymbols = MakeLengthSymbols();

// The distance symbol of each distance less one: below 256 directly, from there on by the
// distance's bits above the lowest seven (zlib's table), since a symbol's range of
// distances from 257 on is a multiple of 128 long.
constexpr std::array<std::uint8_t, 512> MakeDistanceCodes() {
  std::array<std::uint8_t, 512> codes{};
  const auto symbol_of = [](std::uint32_t v) -> std::uint8_t {
    if (v < 4) return static_cast<std::uint8_t>(v);
    const auto extra = static_cast<std::uint32_t>(std::bit_width(v)) - 2;
    return static_cast<std::uint8_t>(2 * (extra + 1) + ((v >> extra) & 1U));
  };
  for (std::uint32_t v = 0; v < 256; ++v) codes[v] = symbol_of(v);
  for (std::uint32_t high = 0; high < 256; ++high) codes[256 + high] = symbol_of(high << 7);
  return codes;
}
constexpr auto kDistanceCodes = MakeDistanceCodes();

// The first distance less one of each distance symbol, and its extra bits.
constexpr std::array<std::uint16_t, kDistanceSymbols> kDistanceBase = {
    0,   1,   2,   3,   4,   6,    8,    12,   16,   24,   32,   48,   64,    96,    128,
    192, 256, 384, 512, 768, 1024, 1536, 2048, 3072, 4096, 6144, 8192, 12288, 16384, 24576};
constexpr std::array<std::uint8_t, kDistanceSymbols> kDistanceExtra = {
    0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

Symbol DistanceSymbol(std::size_t distance) {
  const auto v = static_cast<std::uint32_t>(distance - 1);
  const std::uint32_t symbol = kDistanceCodes[v < 256 ? v : 256 + (v >> 7)];
  return {symbol, {v - kDistanceBase[symbol], kDistanceExtra[symbol]}};
}

// Codes appended to a byte vector, 32 bits at a time, into room made ahead (Reserve): the
// bytes are stored without a check of the vector's size each time.
// The bits of a byte not yet whole, kept between the pieces of a stream.
struct PendingBits {
  std::uint64_t bits = 0;
  std::uint32_t count = 0;
};

class BitWriter {
 public:
  explicit BitWriter(std::vector<std::uint8_t>& out, PendingBits pending = {})
      : out_(out), at_(out.size()), pending_(pending.bits), count_(pending.count) {}

  // Room for at least `bytes` more bytes of codes.
  void Reserve(std::size_t bytes) {
    const std::size_t needed = at_ + bytes + 8;  // a whole word may be stored past the last
    if (needed <= out_.size()) return;
    if (needed > out_.capacity()) out_.reserve(std::max(needed, out_.capacity() * 2));
    out_.resize(needed);
  }

  void Put(Code code) {
    pending_ |= std::uint64_t{code.bits} << count_;
    count_ += code.length;
    if (count_ >= 32) {
      const auto word = static_cast<std::uint32_t>(pending_);
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out_.data() + at_, &word, 4);
      } else {
        for (int i = 0; i < 4; ++i)
          out_[at_ + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(word >> (8 * i));
      }
      at_ += 4;
      pending_ >>= 32;
      count_ -= 32;
    }
  }
  void Put(std::uint32_t bits, std::uint32_t length) { Put(Code{bits, length}); }

  // The vector ends after the whole bytes written; the bits after them wait in the
  // returned state, for a writer that goes on where this one stops.
  PendingBits Pause() {
    out_.resize(at_);
    return {pending_, count_};
  }

  // The last bits, the final byte filled with zeros; the vector ends after them.
  void Finish() {
    Reserve(8);
    for (; count_ > 0; count_ = count_ > 8 ? count_ - 8 : 0) {
      out_[at_++] = static_cast<std::uint8_t>(pending_);
      pending_ >>= 8;
    }
    out_.resize(at_);
  }

 private:
  std::vector<std::uint8_t>& out_;
  std::size_t at_;
  std::uint64_t pending_ = 0;
  std::uint32_t count_ = 0;
};

// How many of the `limit` bytes from `here` equal those from `earlier`.
std::size_t MatchLength(const std::uint8_t* here, const std::uint8_t* earlier, std::size_t limit) {
  std::size_t length = 0;
  while (length + 8 <= limit) {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::memcpy(&a, here + length, 8);
    std::memcpy(&b, earlier + length, 8);
    if (a != b) {
      if constexpr (std::endian::native == std::endian::little) {
        return length + static_cast<std::size_t>(std::countr_zero(a ^ b)) / 8;
      } else {
        return length + static_cast<std::size_t>(std::countl_zero(a ^ b)) / 8;
      }
    }
    length += 8;
  }
  while (length < limit && here[length] == earlier[length]) ++length;
  return length;
}

// The last place (plus one) where each hash of three bytes began a literal or a match.
class RecentPlaces {
 public:
  static constexpr int kBits = 12;

  std::size_t Swap(const std::uint8_t* at, std::size_t place_plus_one) {
    const std::uint32_t three = at[0] | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16);
    const std::uint32_t hash = (three * 2654435761U) >> (32 - kBits);
    return std::exchange(places_[hash], static_cast<std::uint32_t>(place_plus_one));
  }

 private:
  std::array<std::uint32_t, std::size_t{1} << kBits> places_{};
};

// The bytes as literals and matches, greedily, a batch at a time: at each place the
// longest match of the row above, the pixel before and the last place the next three
// bytes began a token. The bytes may come a piece at a time (View): a token is then only
// sought where a whole match's length of bytes lies ahead, so that the tokens are those
// of the bytes found at once.
class TokenFinder {
 public:
  explicit TokenFinder(RowShape shape) : shape_(shape), recent_(std::make_unique<RecentPlaces>()) {}

  // The bytes from now on: `size` bytes at `data`, the first of which is the stream's byte
  // `dropped` further on than the first of the view before (bytes left behind).
  void View(const std::uint8_t* data, std::size_t size, std::size_t dropped) {
    data_ = data;
    size_ = size;
    at_ -= dropped;
    base_ += dropped;
  }

  // Back to a stream's first byte: nothing seen, no view.
  void Restart() {
    *recent_ = RecentPlaces();
    data_ = nullptr;
    size_ = 0;
    at_ = 0;
    base_ = 0;
  }

  // Where the next token begins, in the view.
  std::size_t At() const { return at_; }
  // Whether a token may be sought: with `final`, while bytes are left; else only where a
  // longest match fits in what is there.
  bool More(bool final) const { return final ? at_ < size_ : at_ + kMaxMatch <= size_; }

  // Up to `most` more tokens, appended to `tokens`.
  void Next(std::vector<Token>& tokens, std::size_t most, bool final) {
    // The row above first: in a scaled picture it often matches as far as a match goes.
    const std::size_t fixed_distances[] = {shape_.row_bytes, shape_.pixel_bytes};
    for (std::size_t n = 0; n < most && More(final); ++n) {
      const std::size_t limit = std::min(kMaxMatch, size_ - at_);
      best_length_ = 0;
      best_distance_ = 0;
      if (limit >= kMinMatch) {
        for (const std::size_t distance : fixed_distances) Consider(distance, limit);
        // Where the row or the pixel before matched all the way, the hash is not needed.
        if (best_length_ < limit) {
          const std::size_t place = base_ + at_;
          if (const std::size_t seen = recent_->Swap(data_ + at_, place + 1); seen != 0) {
            Consider(place - (seen - 1), limit);
          }
        }
      }
      if (best_length_ >= kMinMatch) {
        tokens.push_back(
            {static_cast<std::uint16_t>(best_length_), static_cast<std::uint16_t>(best_distance_)});
        at_ += best_length_;
      } else {
        tokens.push_back({data_[at_], 0});
        ++at_;
      }
    }
  }

 private:
  // The view always holds the window behind at_ (or all bytes from the first), so a
  // distance that reaches before the view reaches past the window too.
  void Consider(std::size_t distance, std::size_t limit) {
    if (distance == 0 || distance > at_ || distance > kMaxDistance) return;
    if (best_length_ >= limit ||
        data_[at_ - distance + best_length_] != data_[at_ + best_length_]) {
      return;
    }
    const std::size_t length = MatchLength(data_ + at_, data_ + at_ - distance, limit);
    if (length > best_length_) {
      best_length_ = length;
      best_distance_ = distance;
    }
  }

  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  RowShape shape_;
  std::unique_ptr<RecentPlaces> recent_;
  std::size_t at_ = 0;    // in the view
  std::size_t base_ = 0;  // the stream's count of the view's first byte
  std::size_t best_length_ = 0;
  std::size_t best_distance_ = 0;
};

// A block's two codes, and what the counts of their symbols say of them.
struct BlockCodes {
  std::vector<std::uint8_t> literal_lengths;
  std::vector<std::uint8_t> distance_lengths;
};

// Deflate's fixed codes, made once.
const BlockCodes& FixedCodes() {
  static const BlockCodes fixed = [] {
    BlockCodes codes;
    codes.literal_lengths.assign(288, 8);
    std::fill(codes.literal_lengths.begin() + 144, codes.literal_lengths.begin() + 256, 9);
    std::fill(codes.literal_lengths.begin() + 256, codes.literal_lengths.begin() + 280, 7);
    codes.distance_lengths.assign(kDistanceSymbols, 5);
    return codes;
  }();
  return fixed;
}

// The code lengths of both codes in one sequence, run-length coded as deflate's dynamic
// block header writes them: symbols 0..15 a length, 16 the last length 3..6 times more,
// 17 3..10 zeros, 18 11..138 zeros; each as (symbol, extra bits).
std::vector<std::pair<std::uint32_t, Code>> RunLengths(const std::vector<std::uint8_t>& lengths) {
  std::vector<std::pair<std::uint32_t, Code>> runs;
  for (std::size_t at = 0; at < lengths.size();) {
    const std::uint8_t value = lengths[at];
    std::size_t count = 1;
    while (at + count < lengths.size() && lengths[at + count] == value) ++count;
    at += count;
    if (value == 0) {
      for (; count >= 11; count -= std::min<std::size_t>(count, 138)) {
        runs.push_back(
            {18, {static_cast<std::uint32_t>(std::min<std::size_t>(count, 138) - 11), 7}});
      }
      if (count >= 3) {
        runs.push_back({17, {static_cast<std::uint32_t>(count - 3), 3}});
        count = 0;
      }
    } else {
      runs.push_back({value, {}});
      --count;
      for (; count >= 3; count -= std::min<std::size_t>(count, 6)) {
        runs.push_back({16, {static_cast<std::uint32_t>(std::min<std::size_t>(count, 6) - 3), 2}});
      }
    }
    for (; count > 0; --count) runs.push_back({value, {}});
  }
  return runs;
}

// The order in which the code-length code's own lengths are sent.
constexpr std::array<std::uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};

// A dynamic block's header: the sizes of both codes, the code-length code, and both
// codes' lengths through it; planned once, for its size and then for writing.
struct DynamicHeader {
  std::vector<std::pair<std::uint32_t, Code>> runs;  // both codes' lengths, run-length coded
  std::vector<std::uint8_t> code_lengths;            // of the code-length code
  std::size_t sent = 0;                              // its lengths sent, in kCodeLengthOrder
  std::size_t bits = 0;

  explicit DynamicHeader(const BlockCodes& codes) {
    std::vector<std::uint8_t> lengths = codes.literal_lengths;
    lengths.insert(lengths.end(), codes.distance_lengths.begin(), codes.distance_lengths.end());
    runs = RunLengths(lengths);
    std::array<std::uint32_t, 19> counts{};
    for (const auto& [symbol, extra] : runs) ++counts[symbol];
    code_lengths = HuffmanLengths(counts, 7);
    sent = kCodeLengthOrder.size();
    while (sent > 4 && code_lengths[kCodeLengthOrder[sent - 1]] == 0) --sent;
    bits = 5 + 5 + 4 + 3 * sent;
    for (const auto& [symbol, extra] : runs) bits += code_lengths[symbol] + extra.length;
  }

  void Write(const BlockCodes& codes, BitWriter& writer) const {
    writer.Put(static_cast<std::uint32_t>(codes.literal_lengths.size() - 257), 5);
    writer.Put(static_cast<std::uint32_t>(codes.distance_lengths.size() - 1), 5);
    writer.Put(static_cast<std::uint32_t>(sent - 4), 4);
    for (std::size_t i = 0; i < sent; ++i) writer.Put(code_lengths[kCodeLengthOrder[i]], 3);
    const std::vector<Code> code_codes = CanonicalCodes(code_lengths);
    for (const auto& [symbol, extra] : runs) {
      writer.Put(code_codes[symbol]);
      writer.Put(extra);
    }
  }
};

// Codes made for the tokens' own symbol counts, each code no longer than deflate allows;
// their lists end after the last symbol used (the block header says how many).
BlockCodes DynamicCodes(const std::array<std::uint32_t, kLiteralSymbols>& literal_counts,
                        const std::array<std::uint32_t, kDistanceSymbols>& distance_counts) {
  BlockCodes codes{HuffmanLengths(literal_counts, 15), HuffmanLengths(distance_counts, 15)};
  while (codes.literal_lengths.size() > 257 && codes.literal_lengths.back() == 0) {
    codes.literal_lengths.pop_back();
  }
  while (codes.distance_lengths.size() > 1 && codes.distance_lengths.back() == 0) {
    codes.distance_lengths.pop_back();
  }
  return codes;
}

// The bits the tokens' symbols take in these codes (their extra bits are the same in any).
std::size_t SymbolBits(const BlockCodes& codes,
                       const std::array<std::uint32_t, kLiteralSymbols>& literal_counts,
                       const std::array<std::uint32_t, kDistanceSymbols>& distance_counts) {
  std::size_t bits = 0;
  for (std::size_t s = 0; s < kLiteralSymbols; ++s) {
    if (literal_counts[s] != 0) bits += std::size_t{literal_counts[s]} * codes.literal_lengths[s];
  }
  for (std::size_t s = 0; s < kDistanceSymbols; ++s) {
    if (distance_counts[s] != 0)
      bits += std::size_t{distance_counts[s]} * codes.distance_lengths[s];
  }
  return bits;
}

void WriteTokens(const std::vector<Token>& tokens, const BlockCodes& codes, BitWriter& writer) {
  const std::vector<Code> literal = CanonicalCodes(codes.literal_lengths);
  const std::vector<Code> distance = CanonicalCodes(codes.distance_lengths);
  for (const Token token : tokens) {
    if (token.distance == 0) {
      writer.Put(literal[token.length]);
      continue;
    }
    const Symbol length = kLengthSymbols[token.length];
    const Code& length_code = literal[length.symbol];
    writer.Put(length_code.bits | (length.extra.bits << length_code.length),
               length_code.length + length.extra.length);
    const Symbol where = DistanceSymbol(token.distance);
    const Code& distance_code = distance[where.symbol];
    writer.Put(distance_code.bits | (where.extra.bits << distance_code.length),
               distance_code.length + where.extra.length);
  }
  writer.Put(literal[kEndOfBlock]);
}

// One block of `tokens`, in the fixed codes or in codes of its own, whichever is shorter.
void WriteBlock(const std::vector<Token>& tokens, bool last, BitWriter& writer) {
  std::array<std::uint32_t, kLiteralSymbols> literal_counts{};
  std::array<std::uint32_t, kDistanceSymbols> distance_counts{};
  std::size_t extra_bits = 0;  // the same in either code
  for (const Token token : tokens) {
    if (token.distance == 0) {
      ++literal_counts[token.length];
    } else {
      const Symbol length = kLengthSymbols[token.length];
      const Symbol where = DistanceSymbol(token.distance);
      ++literal_counts[length.symbol];
      ++distance_counts[where.symbol];
      extra_bits += length.extra.length + where.extra.length;
    }
  }
  ++literal_counts[kEndOfBlock];
  const BlockCodes& fixed = FixedCodes();
  const BlockCodes own = DynamicCodes(literal_counts, distance_counts);
  const DynamicHeader header(own);
  const std::size_t own_bits = header.bits + SymbolBits(own, literal_counts, distance_counts);
  const std::size_t fixed_bits = SymbolBits(fixed, literal_counts, distance_counts);
  const bool dynamic = own_bits < fixed_bits;
  writer.Reserve((3 + std::min(own_bits, fixed_bits) + extra_bits) / 8 + 1);
  // The block's header: whether it is the last, then its type (1 fixed codes, 2 its own).
  writer.Put((last ? 1U : 0U) | (dynamic ? 2U : 1U) << 1, 3);
  if (dynamic) header.Write(own, writer);
  WriteTokens(tokens, dynamic ? own : fixed, writer);
}

// Blocks of a bounded number of tokens, each with codes of its own: the tokens of a large
// picture are never all held at once (memory first touched costs more than the few bytes
// each further block header takes).
constexpr std::size_t kTokensPerBlock = 1 << 14;

// The tokens of a block being gathered and the bits written so far; the tokens found in
// the finder's view are written as their blocks fill, the last block at the end.
class BlockMaker {
 public:
  explicit BlockMaker(RowShape shape) : finder_(shape) { tokens_.reserve(kTokensPerBlock); }

  TokenFinder& Finder() { return finder_; }

  // The tokens the view allows into blocks; with `final` the last block too, and the last
  // byte's bits.
  void Run(bool final, std::vector<std::uint8_t>& out) {
    BitWriter writer(out, pending_);
    // A full block waits for the next token: only then is it known not to be the last.
    while (finder_.More(final)) {
      if (tokens_.size() == kTokensPerBlock) {
        WriteBlock(tokens_, false, writer);
        tokens_.clear();
      }
      finder_.Next(tokens_, kTokensPerBlock - tokens_.size(), final);
    }
    if (final) {
      WriteBlock(tokens_, true, writer);
      tokens_.clear();
      writer.Finish();
      pending_ = {};
    } else {
      pending_ = writer.Pause();
    }
  }

 private:
  TokenFinder finder_;
  std::vector<Token> tokens_;
  PendingBits pending_;
};

}  // namespace

void AppendRawDeflate(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes,
                      RowShape shape) {
  BlockMaker maker(shape);
  maker.Finder().View(bytes.data(), bytes.size(), 0);
  maker.Run(true, out);
}

namespace {

constexpr std::array<std::uint8_t, 2> kZlibHeader = {
    0x78, 0x01};  // deflate, a 32 KiB window, the fastest level

void AppendChecksum(std::vector<std::uint8_t>& out, std::uint32_t checksum) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(checksum >> shift));
  }
}

}  // namespace

void AppendZlibStream(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes,
                      RowShape shape) {
  out.insert(out.end(), kZlibHeader.begin(), kZlibHeader.end());
  AppendRawDeflate(out, bytes, shape);
  AppendChecksum(out, Adler32(1, bytes));
}

struct ZlibWriter::Maker : BlockMaker {
  using BlockMaker::BlockMaker;
};

ZlibWriter::ZlibWriter(RowShape shape) : maker_(std::make_unique<Maker>(shape)) {}
ZlibWriter::~ZlibWriter() = default;
ZlibWriter::ZlibWriter(ZlibWriter&&) noexcept = default;
ZlibWriter& ZlibWriter::operator=(ZlibWriter&&) noexcept = default;

void ZlibWriter::Start(std::vector<std::uint8_t>& out) {
  if (started_) return;
  out.insert(out.end(), kZlibHeader.begin(), kZlibHeader.end());
  started_ = true;
}

void ZlibWriter::Add(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
  Start(out);
  adler_ = Adler32(adler_, bytes);
  // What lies more than a window behind the next token is no longer looked at: dropped
  // once it is a good part of what is held, so that the bytes moved stay few.
  TokenFinder& finder = maker_->Finder();
  const std::size_t behind = finder.At() > kMaxDistance ? finder.At() - kMaxDistance : 0;
  std::size_t dropped = 0;
  if (behind >= 4 * kMaxDistance) {
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(behind));
    dropped = behind;
  }
  held_.insert(held_.end(), bytes.begin(), bytes.end());
  finder.View(held_.data(), held_.size(), dropped);
  maker_->Run(false, out);
}

void ZlibWriter::Finish(std::vector<std::uint8_t>& out) {
  Start(out);
  maker_->Finder().View(held_.data(), held_.size(), 0);
  maker_->Run(true, out);
  AppendChecksum(out, adler_);
  maker_->Finder().Restart();
  held_.clear();
  adler_ = 1;
  started_ = false;
}

}  // namespace picture
