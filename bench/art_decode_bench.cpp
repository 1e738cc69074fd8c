// Converting 1 MiB of binary text and of XBin (raw and compressed) as the made pack does
// when the program opens such a file (ReadArtPiece, then ConsoleBytes: the cells decoded
// and written as the ANSI stream the console is given), beside the reference: the console
// driver drawing that stream, which is what showing an ANSI file of the same cells costs.
// The figure is convert / draw, each a median of interleaved runs.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "artformats/art_piece.hpp"
#include "artformats/cells_to_ansi.hpp"
#include "platform/console_driver.hpp"
#include "platform/screen_buffer.hpp"

namespace {

constexpr std::size_t kFileBytes = 1u << 20;
constexpr int kWidth = 160;

// Pairs of art-like cells: runs of blocks and shades in a few colours.
std::vector<std::uint8_t> Pairs(std::size_t bytes) {
  std::vector<std::uint8_t> pairs;
  std::uint32_t x = 2463534242u;
  while (pairs.size() + 2 <= bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    const std::uint32_t pick = x % 4;
    const std::uint8_t shade = static_cast<std::uint8_t>(pick == 3 ? 0xDB : 0xB0 + pick);
    const std::uint8_t attribute = static_cast<std::uint8_t>((x >> 8) % 3 == 0 ? 0x1F : 0x07);
    for (int run = static_cast<int>(1 + (x >> 16) % 8); run > 0 && pairs.size() + 2 <= bytes;
         --run) {
      pairs.push_back(shade);
      pairs.push_back(attribute);
    }
  }
  return pairs;
}

std::vector<std::uint8_t> XBin(bool compressed) {
  const std::vector<std::uint8_t> pairs = Pairs(kFileBytes - 11);
  const int height = static_cast<int>(pairs.size() / 2 / kWidth);
  std::vector<std::uint8_t> file = {'X',
                                    'B',
                                    'I',
                                    'N',
                                    26,
                                    kWidth,
                                    0,
                                    static_cast<std::uint8_t>(height & 0xFF),
                                    static_cast<std::uint8_t>(height >> 8),
                                    16,
                                    static_cast<std::uint8_t>(compressed ? 0x04 : 0)};
  if (!compressed) {
    file.insert(file.end(), pairs.begin(), pairs.begin() + height * kWidth * 2);
    return file;
  }
  // Each row as runs of one pair (kind 3) or of single pairs (kind 0).
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = &pairs[static_cast<std::size_t>(y) * kWidth * 2];
    for (int x = 0; x < kWidth;) {
      int run = 1;
      while (x + run < kWidth && run < 64 && row[2 * (x + run)] == row[2 * x] &&
             row[2 * (x + run) + 1] == row[2 * x + 1]) {
        ++run;
      }
      file.push_back(static_cast<std::uint8_t>(0xC0 | (run - 1)));
      file.push_back(row[2 * x]);
      file.push_back(row[2 * x + 1]);
      x += run;
    }
  }
  return file;
}

void Convert(benchmark::State& state, const char* name, const std::vector<std::uint8_t>& file) {
  for (auto _ : state) {
    const std::vector<std::uint8_t> stream =
        artformats::ConsoleBytes(artformats::ReadArtPiece(name, file), file);
    benchmark::DoNotOptimize(stream.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}

void DrawStream(benchmark::State& state, const char* name, const std::vector<std::uint8_t>& file) {
  const artformats::ArtPiece piece = artformats::ReadArtPiece(name, file);
  if (!piece.Decoded()) state.SkipWithError("the file is not decoded");
  const std::string stream = artformats::CellsToAnsiStream(piece.art);
  for (auto _ : state) {
    platform::ScreenBuffer screen;
    platform::ConsoleDriver driver(screen);
    driver.Write(stream);
    benchmark::DoNotOptimize(screen.Character(1, 1));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}

const std::vector<std::uint8_t>& BinaryFile() {
  static const std::vector<std::uint8_t> file = Pairs(kFileBytes);
  return file;
}
const std::vector<std::uint8_t>& RawXBin() {
  static const std::vector<std::uint8_t> file = XBin(false);
  return file;
}
const std::vector<std::uint8_t>& CompressedXBin() {
  static const std::vector<std::uint8_t> file = XBin(true);
  return file;
}

// Interleaved: each conversion beside the draw of its own stream.
BENCHMARK_CAPTURE(Convert, bin, "piece.bin", BinaryFile());
BENCHMARK_CAPTURE(DrawStream, bin, "piece.bin", BinaryFile());
BENCHMARK_CAPTURE(Convert, xbin_raw, "piece.xb", RawXBin());
BENCHMARK_CAPTURE(DrawStream, xbin_raw, "piece.xb", RawXBin());
BENCHMARK_CAPTURE(Convert, xbin_compressed, "piece.xb", CompressedXBin());
BENCHMARK_CAPTURE(DrawStream, xbin_compressed, "piece.xb", CompressedXBin());

}  // namespace

BENCHMARK_MAIN();
