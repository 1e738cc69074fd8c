#include "artformats/xbin.hpp"

#include <string>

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

// Reads the compressed cells of one row after another into `rows`; returns false when
// the data ends inside a run.
struct RunReader {
  Bytes data;
  std::size_t at = 0;
  int overruns = 0;

  bool Byte(std::uint8_t& out) {
    if (at >= data.size()) return false;
    out = data[at++];
    return true;
  }

  // One run, cut at the row's end. False when the data ends first.
  bool Run(CellRows& rows, int width) {
    std::uint8_t counter = 0;
    if (!Byte(counter)) return false;
    const int count = (counter & 0x3F) + 1;
    const int room = width - rows.Column();
    if (count > room) ++overruns;
    const int kept = std::min(count, room);
    const int kind = counter >> 6;
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    if (kind == 3) {
      if (!Byte(a) || !Byte(b)) return false;
      rows.Put(Cell{a, b}, static_cast<std::size_t>(kept));
      return true;
    }
    if (kind != 0 && !Byte(a)) return false;
    for (int i = 0; i < count; ++i) {
      if (!Byte(b)) return false;
      Cell cell{};
      if (kind == 0) {
        std::uint8_t attribute = 0;
        if (!Byte(attribute)) return false;
        cell = Cell{b, attribute};
      } else {
        cell = kind == 1 ? Cell{a, b} : Cell{b, a};
      }
      if (i < kept) rows.Put(cell);
    }
    return true;
  }
};

void DecodeCells(Bytes data, bool compressed, int width, int height, DecodedArt& art) {
  const std::size_t claimed = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const std::size_t most = compressed ? data.size() * 22 : data.size() / 2;
  CellRows rows(width, std::min(claimed, most));
  bool cut = false;
  int overruns = 0;
  if (!compressed) {
    const std::size_t pairs = std::min(claimed, data.size() / 2);
    for (std::size_t i = 0; i < pairs && rows.Accepts(); ++i) {
      rows.Put(Cell{data[2 * i], data[2 * i + 1]});
    }
    cut = pairs < claimed;
  } else {
    RunReader reader{data};
    while (rows.Rows() < height && rows.Accepts()) {
      if (!reader.Run(rows, width)) {
        cut = true;
        break;
      }
    }
    overruns = reader.overruns;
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
    const std::size_t size = static_cast<std::size_t>(font_height) * static_cast<std::size_t>(count);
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
