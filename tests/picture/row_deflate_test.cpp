#include "picture/row_deflate.hpp"

#include "picture/huffman_codes.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> Inflated(const std::vector<std::uint8_t>& stream, std::size_t size) {
  std::vector<std::uint8_t> out(size + 1);  // one more: a stream that is too long shows
  uLongf length = static_cast<uLongf>(out.size());
  const int result =
      uncompress(out.data(), &length, stream.data(), static_cast<uLong>(stream.size()));
  EXPECT_EQ(result, Z_OK);
  out.resize(length);
  return out;
}

// Rows of flat colour runs and glyph-like stripes, each row `repeats` times (a scaled picture).
std::vector<std::uint8_t> StripedRows(std::size_t row_bytes, std::size_t rows, int repeats,
                                      std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes;
  for (std::size_t y = 0; y < rows; ++y) {
    std::vector<std::uint8_t> row;
    while (row.size() < row_bytes) {
      const std::uint8_t colour = static_cast<std::uint8_t>(random() % 4 * 60);
      row.insert(row.end(), 3 * (1 + random() % 12), colour);
    }
    row.resize(row_bytes);
    for (int copy = 0; copy < repeats; ++copy) bytes.insert(bytes.end(), row.begin(), row.end());
  }
  return bytes;
}

std::vector<std::uint8_t> ZlibStream(const std::vector<std::uint8_t>& bytes,
                                     picture::RowShape shape) {
  std::vector<std::uint8_t> stream;
  picture::AppendZlibStream(stream, bytes, shape);
  return stream;
}

struct Case {
  std::string name;
  std::vector<std::uint8_t> bytes;
  picture::RowShape shape;
};

std::vector<Case> Cases() {
  std::mt19937 random(1987);
  std::vector<std::uint8_t> noise(100'000);
  for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
  std::vector<std::uint8_t> ramp(70'000);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>(i / 300);
  return {
      {"empty", {}, {4, 1}},
      {"one byte", {7}, {4, 1}},
      {"three equal bytes", {9, 9, 9}, {1, 1}},
      {"noise", noise, {300, 3}},
      {"a megabyte of one byte", std::vector<std::uint8_t>(1 << 20, 0xAA), {361, 1}},
      {"runs longer than a match", ramp, {1000, 1}},
      {"scaled rows", StripedRows(4320, 40, 2, 1), {4320, 3}},
      {"rows farther apart than the window", StripedRows(40'000, 3, 2, 2), {40'000, 3}},
      {"no shape", StripedRows(999, 30, 3, 3), {0, 0}},
  };
}

TEST(RowDeflate, EveryInputComesBackFromZlib) {
  // The first block's type (bits 1-2 of its header): 1 fixed codes, 2 codes of its own;
  // and whether it is the last (bit 0): the larger inputs take several blocks.
  std::set<int> block_types;
  std::set<bool> first_is_last;
  for (const Case& c : Cases()) {
    const auto stream = ZlibStream(c.bytes, c.shape);
    block_types.insert((stream.at(2) >> 1) & 3);
    first_is_last.insert((stream.at(2) & 1) != 0);
    EXPECT_EQ(Inflated(stream, c.bytes.size()), c.bytes) << c.name;
    // Never more than a 9-bit literal a byte, with the framing.
    EXPECT_LE(stream.size(), c.bytes.size() + c.bytes.size() / 8 + 14) << c.name;
  }
  EXPECT_EQ(block_types, (std::set<int>{1, 2}));
  EXPECT_EQ(first_is_last, (std::set<bool>{false, true}));
}

// The stream made a piece at a time is the stream made at once, however the bytes are
// cut: single bytes, rows, pieces larger than the window, and a writer used again.
TEST(RowDeflate, StreamInPiecesIsTheStreamAtOnce) {
  for (const Case& c : Cases()) {
    const auto whole = ZlibStream(c.bytes, c.shape);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2160}, std::size_t{99'999}}) {
      if (piece == 1 && c.bytes.size() > 200'000)
        continue;  // a byte a call is slow in a sanitizer build
      picture::ZlibWriter pieces(c.shape);
      std::vector<std::uint8_t> stream;
      std::vector<std::uint8_t> taken;  // the bytes are taken away as they come, as a sender does
      for (std::size_t at = 0; at < c.bytes.size(); at += piece) {
        const std::size_t length = std::min(piece, c.bytes.size() - at);
        pieces.Add(std::span(c.bytes).subspan(at, length), stream);
        taken.insert(taken.end(), stream.begin(), stream.end());
        stream.clear();
      }
      pieces.Finish(stream);
      taken.insert(taken.end(), stream.begin(), stream.end());
      EXPECT_EQ(taken, whole) << c.name << " in pieces of " << piece;
    }
  }
  // Used again after Finish: the same stream as a new writer's.
  const auto rows = StripedRows(4320, 40, 2, 5);
  picture::ZlibWriter again({4320, 3});
  std::vector<std::uint8_t> first;
  again.Add(rows, first);
  again.Finish(first);
  std::vector<std::uint8_t> second;
  again.Add(rows, second);
  again.Finish(second);
  EXPECT_EQ(first, ZlibStream(rows, {4320, 3}));
  EXPECT_EQ(second, first);
}

TEST(RowDeflate, FindsRepeatedRowsAndRuns) {
  // Rows repeated and runs of whole pixels: matches carry nearly all of it (zlib at its
  // fastest level packs these rows to about an eleventh).
  const auto bytes = StripedRows(2160, 64, 2, 4);
  const auto stream = ZlibStream(bytes, {2160, 3});
  EXPECT_LT(stream.size(), bytes.size() / 12);
  // Appended raw data follows what is already in the buffer.
  std::vector<std::uint8_t> out = {1, 2, 3};
  picture::AppendRawDeflate(out, bytes, {2160, 3});
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 3),
            (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(out.size(), 3 + stream.size() - 6);
}

// Frequencies that grow like Fibonacci numbers make the deepest trees: the lengths must
// still keep to the limit and make a complete code (Kraft's sum exactly 1).
TEST(HuffmanCodes, LengthsKeepTheirLimitAndMakeACompleteCode) {
  std::vector<std::uint32_t> fibonacci = {1, 1};
  while (fibonacci.size() < 30) fibonacci.push_back(fibonacci.end()[-1] + fibonacci.end()[-2]);
  const std::vector<std::pair<std::vector<std::uint32_t>, int>> cases = {
      {fibonacci, 15},
      {std::vector<std::uint32_t>(fibonacci.begin(), fibonacci.begin() + 19), 7},
      {{0, 0, 5, 0}, 15},  // one symbol used: a second one is given a code
      {{0, 0, 0}, 7},      // none used
      {std::vector<std::uint32_t>(286, 1), 15}};
  for (const auto& [frequencies, limit] : cases) {
    const auto lengths = picture::HuffmanLengths(frequencies, limit);
    double kraft = 0;
    for (std::size_t s = 0; s < lengths.size(); ++s) {
      EXPECT_LE(lengths[s], limit);
      if (frequencies[s] != 0) {
        EXPECT_GT(lengths[s], 0) << "symbol " << s;
      }
      if (lengths[s] > 0) kraft += 1.0 / static_cast<double>(1U << lengths[s]);
    }
    EXPECT_DOUBLE_EQ(kraft, 1.0) << frequencies.size() << " symbols";
  }
  // Canonical codes: the shorter first, then by symbol (deflate's fixed code as the check).
  std::vector<std::uint8_t> fixed(288, 8);
  std::fill(fixed.begin() + 144, fixed.begin() + 256, 9);
  std::fill(fixed.begin() + 256, fixed.begin() + 280, 7);
  const auto codes = picture::CanonicalCodes(fixed);
  const auto reversed = [](const picture::Code& code) {
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < code.length; ++i)
      value |= ((code.bits >> i) & 1U) << (code.length - 1 - i);
    return value;
  };
  EXPECT_EQ(reversed(codes[0]), 0x30U);
  EXPECT_EQ(reversed(codes[144]), 0x190U);
  EXPECT_EQ(reversed(codes[256]), 0U);
  EXPECT_EQ(reversed(codes[287]), 0xC7U);
}

}  // namespace
