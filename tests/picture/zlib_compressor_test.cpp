/*
 * Holds the compressor and the checksums to zlib's own answers: zlib's uncompress must restore
 * what Append wrote, and Crc32 and Adler32 must equal crc32 and adler32 even when the bytes come
 * in two pieces.
 */
#include "picture/zlib_compressor.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace {

std::vector<std::uint8_t> Inflated(const std::vector<std::uint8_t>& stream, std::size_t size) {
  std::vector<std::uint8_t> out(size + 1);  // one more: a stream that is too long shows
  // Goes in as the room in the buffer and comes back as the bytes written, which the resize below
  // trims to.
  uLongf length = static_cast<uLongf>(out.size());
  EXPECT_EQ(uncompress(out.data(), &length, stream.data(), static_cast<uLong>(stream.size())),
            Z_OK);
  out.resize(length);
  return out;
}

TEST(ZlibCompressor, StreamsAppendedAfterWhatIsThereInflateBack) {
  std::mt19937 random(1994);
  std::vector<std::uint8_t> noise(70'000);
  for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
  std::vector<std::uint8_t> runs;
  for (int run = 0; run < 5000; ++run)
    runs.insert(runs.end(), 1 + random() % 40, static_cast<std::uint8_t>(random() % 3));
  for (const int level : {1, 6, 12}) {
    const picture::ZlibCompressor compressor(level);
    // The noise comes round again after the runs, so state left in the reused compressor by other
    // input would show.
    for (const auto* bytes : {&noise, &runs, &noise}) {
      std::vector<std::uint8_t> out = {0xAA, 0xBB};
      compressor.Append(out, *bytes);
      // Stops the test before the indexing and begin() + 2 below could run past a short vector.
      ASSERT_GT(out.size(), 2U);
      EXPECT_EQ(out[0], 0xAA);
      EXPECT_EQ(out[1], 0xBB);
      EXPECT_EQ(Inflated({out.begin() + 2, out.end()}, bytes->size()), *bytes) << "level " << level;
    }
    // Empty input must still give a complete stream, as uncompress returns Z_OK only when it
    // reaches the stream's end.
    std::vector<std::uint8_t> empty_stream;
    compressor.Append(empty_stream, {});
    EXPECT_TRUE(Inflated(empty_stream, 0).empty());
  }
  EXPECT_THROW(picture::ZlibCompressor(0), std::invalid_argument);
  EXPECT_THROW(picture::ZlibCompressor(13), std::invalid_argument);
}

TEST(ZlibChecksums, AgreeWithZlibsAndFollowOnAcrossPieces) {
  constexpr std::string_view kText = "123456789, and some more bytes after the check string";
  const std::vector<std::uint8_t> bytes(kText.begin(), kText.end());
  const std::span<const std::uint8_t> all = bytes;
  EXPECT_EQ(picture::Crc32(0, all.first(9)), 0xCBF43926U);  // the check value of CRC-32
  const auto zlib_crc =
      static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
  const auto zlib_adler =
      static_cast<std::uint32_t>(adler32(1, bytes.data(), static_cast<uInt>(bytes.size())));
  // The first 20 bytes' checksum seeds the call for the rest; a fresh CRC starts from 0, a fresh
  // Adler from 1.
  EXPECT_EQ(picture::Crc32(picture::Crc32(0, all.first(20)), all.subspan(20)), zlib_crc);
  EXPECT_EQ(picture::Adler32(picture::Adler32(1, all.first(20)), all.subspan(20)), zlib_adler);
}

}  // namespace
