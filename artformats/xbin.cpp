#include "artformats/xbin.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "artformats/cell_rows.hpp"

namespace artformats {
namespace {

constexpr std::size_t kHeaderSize = 11;
constexpr std::size_t kPaletteSize = 48;
constexpr std::uint8_t kHasPalette = 0x01;
constexpr std::uint8_t kHasFont = 0x02;
constexpr std::uint8_t kCompressed = 0x04;
constexpr std::uint8_t kNonBlink = 0x08;
constexpr std::uint8_t kFiveTwelve = 0x10;

constexpr int kLongestRun = 64;

// kLongestRun copies of `cell` at `at`, as whole 8-byte words of four cells.
void FillRun(Cell* at, Cell cell) {
  const std::uint64_t pair = cell.character | (std::uint64_t{cell.attribute} << 8);
  const std::uint64_t four = pair * 0x0001000100010001ULL;
  auto* bytes = reinterpret_cast<unsigned char*>(at);
  for (int i = 0; i < kLongestRun / 4; ++i) std::memcpy(bytes + 8 * i, &four, sizeof four);
}

// One compressed row from `p` into `row` (`width` cells and kLongestRun of slack): returns the
// cells made, fewer than `width` when the data ends inside the row. A run that would carry over
// into the next row is cut at the row's end and counted in `overruns`. All state is local, so the
// cell stores need no reloads.
int DecodeRow(const std::uint8_t*& p, const std::uint8_t* end, Cell* row, int width,
              int& overruns) {
  int x = 0;
  while (x < width) {
    if (p == end) return x;
    const std::uint8_t counter = *p++;
    const int count = (counter & 0x3F) + 1;
    const int kind = counter >> 6;
    const int room = width - x;
    if (count > room) ++overruns;
    const int kept = std::min(count, room);
    // The bytes the run takes: kind 0 two a cell, kinds 1 and 2 one a cell and one more,
    // kind 3 two.
    const std::ptrdiff_t size = kind == 0 ? 2 * count : kind == 3 ? 2 : count + 1;
    if (end - p < size) {
      // Cut: the whole cells it still holds.
      const std::ptrdiff_t left = end - p;
      const int whole = static_cast<int>(kind == 0 ? left / 2 : kind == 3 ? 0 : left - 1);
      const int made = std::max(0, std::min(whole, kept));
      for (int i = 0; i < made; ++i) {
        row[x + i] = kind == 0   ? Cell{p[2 * i], p[2 * i + 1]}
                     : kind == 1 ? Cell{p[0], p[1 + i]}
                                 : Cell{p[1 + i], p[0]};
      }
      p = end;
      return x + made;
    }
    switch (kind) {
      case 0:
        // A cell is its character byte then its attribute byte, as the pairs lie here.
        std::memcpy(row + x, p, static_cast<std::size_t>(kept) * sizeof(Cell));
        break;
      case 1:
        for (int i = 0; i < kept; ++i) row[x + i] = Cell{p[0], p[1 + i]};
        break;
      case 2:
        for (int i = 0; i < kept; ++i) row[x + i] = Cell{p[1 + i], p[0]};
        break;
      default:
        // A fixed 64 cells (the longest run) into the row's slack, so that the store
        // doesn't branch on the run's length; the cells past the run are written again.
        FillRun(row + x, Cell{p[0], p[1]});
        break;
    }
    p += size;
    x += kept;
  }
  return x;
}

void DecodeCells(Bytes data, bool compressed, int width, int height, DecodedArt& art) {
  const std::size_t claimed = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const std::size_t most = compressed ? data.size() * 22 : data.size() / 2;
  CellRows rows(width, std::min(claimed, most));
  bool cut = false;
  int overruns = 0;
  if (!compressed) {
    const std::size_t pairs = std::min(claimed, data.size() / 2);
    rows.PutPairs(data.data(), pairs);
    cut = pairs < claimed;
  } else {
    std::vector<Cell> row(static_cast<std::size_t>(width + kLongestRun));
    const std::uint8_t* p = data.data();
    const std::uint8_t* const end = p + data.size();
    while (rows.Rows() < height && rows.Accepts()) {
      const int made = DecodeRow(p, end, row.data(), width, overruns);
      rows.PutCells(row.data(), static_cast<std::size_t>(made));
      if (made < width) {
        cut = true;
        break;
      }
    }
  }
  if (overruns > 0) {
    art.notes.push_back("compressed runs overran their row " + CountOf(overruns, "time") +
                        "; each was cut at the row's end");
  }
  if (cut && !rows.Full()) {
    const int held = rows.Rows() + (rows.Column() > 0 ? 1 : 0);
    art.notes.push_back("the header says " + CountOf(height, "row") + ", the data holds " +
                        std::to_string(held));
  }
  rows.Finish(art);
}

}  // namespace

DecodedArt DecodeXBin(Bytes file, const SauceHints& hints) {
  DecodedArt art;
  art.format = ArtFormat::kXBin;
  const Bytes content = ContentOf(file, hints);
  if (!StartsWith(content, kXBinSignature)) {
    art.notes.emplace_back(content.size() < kXBinSignature.size()
                               ? "cut short before the XBin header's end"
                               : "not an XBin file: it does not start with \"XBIN\" and 26");
    return art;
  }
  if (content.size() < kHeaderSize) {
    art.notes.push_back("the XBin header is cut short: " + std::to_string(content.size()) +
                        " of 11 bytes");
    return art;
  }
  const int width = WordAt(content, 5);
  const int height = WordAt(content, 7);
  const int font_height = content[9];
  const std::uint8_t flags = content[10];
  art.ice_colours = (flags & kNonBlink) != 0;
  std::size_t at = kHeaderSize;

  if ((flags & kHasPalette) != 0) {
    if (content.size() - at < kPaletteSize) {
      art.notes.emplace_back("the palette is cut short");
      return art;
    }
    art.palette = ReadPalette(content.subspan(at, kPaletteSize), art.notes);
    at += kPaletteSize;
  }
  if ((flags & kFiveTwelve) != 0 && (flags & kHasFont) == 0) {
    art.notes.emplace_back("512 characters are asked for without a font; 256 are used");
  }
  if ((flags & kHasFont) != 0) {
    const int count = (flags & kFiveTwelve) != 0 ? 512 : 256;
    const std::size_t size =
        static_cast<std::size_t>(font_height) * static_cast<std::size_t>(count);
    if (content.size() - at < size) {
      art.notes.emplace_back("the font is cut short");
      return art;
    }
    if (font_height < kMinFontHeight || font_height > kMaxFontHeight) {
      art.notes.push_back("a font " + std::to_string(font_height) +
                          " rows high is outside 1 to 32; the standard font is used");
    } else {
      art.font = ReadFont(content.subspan(at, size), font_height, count);
    }
    at += size;
  }
  if (width == 0 || height == 0) {
    art.notes.push_back("the header gives " + std::to_string(width) + " columns and " +
                        std::to_string(height) + " rows: no cells");
    return art;
  }
  DecodeCells(content.subspan(at), (flags & kCompressed) != 0, width, height, art);
  return art;
}

}  // namespace artformats
