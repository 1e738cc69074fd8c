#include "artformats/piece_top.hpp"

#include <algorithm>

#include "artformats/binary_text.hpp"
#include "artformats/file_parts.hpp"

namespace artformats {
namespace {

constexpr std::size_t kArtworxHeader = 1 + 64 * 3 + 256 * 16;
constexpr int kArtworxWidth = 80;
constexpr std::size_t kIceDrawHeader = 12;
constexpr std::size_t kIceDrawFontAndPalette = 256 * 16 + 48;
constexpr std::size_t kXBinHeader = 11;
constexpr std::size_t kBinaryTextScreenBytes = 4000;

// The bytes of `rows` rows of `width` cells at `cell_bytes` a cell.
std::size_t RowBytes(int width, int rows, std::size_t cell_bytes) {
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(rows) * cell_bytes;
}

std::size_t BinaryTextHead(std::uint64_t content_size, const SauceHints& hints, int rows) {
  int width = kBinaryTextDefaultWidth;
  if (hints.present && hints.data_type == kSauceBinaryText && hints.file_type > 0) {
    width = 2 * hints.file_type;
  } else if (content_size == kBinaryTextScreenBytes) {
    width = 80;
  }
  return RowBytes(width, rows, 2);
}

// The header, palette and font, then rows stored raw (two bytes a cell) or compressed (at
// most three bytes a cell: a run of one cell as it is).
std::size_t XBinHead(std::span<const std::uint8_t> start, int rows) {
  if (start.size() < kXBinHeader) return kMaxTopBytes;
  const int width = WordAt(start, 5);
  const std::size_t font_height = start[9];
  const std::uint8_t flags = start[10];
  std::size_t header = kXBinHeader;
  if ((flags & 0x01) != 0) header += 48;
  if ((flags & 0x02) != 0) header += font_height * ((flags & 0x10) != 0 ? 512 : 256);
  return header + RowBytes(width, rows, (flags & 0x04) != 0 ? 3 : 2);
}

// The header, then cells of two bytes or runs of six; a run of one cell is the most a cell
// takes.
std::size_t IceDrawHead(std::span<const std::uint8_t> start, int rows) {
  if (start.size() < kIceDrawHeader) return kMaxTopBytes;
  return kIceDrawHeader + RowBytes(WordAt(start, 8) + 1, rows, 6);
}

}  // namespace

TopPart TopPartOf(ArtFormat format, std::span<const std::uint8_t> start, std::uint64_t content_size,
                  const SauceHints& hints, int rows) {
  rows = std::max(rows, 1);
  std::size_t head = kStreamTopBytes;
  std::size_t end = 0;
  switch (format) {
    case ArtFormat::kBinaryText:
      head = BinaryTextHead(content_size, hints, rows);
      break;
    case ArtFormat::kXBin:
      head = XBinHead(start, rows);
      break;
    case ArtFormat::kArtworx:
      head = kArtworxHeader + RowBytes(kArtworxWidth, rows, 2);
      break;
    case ArtFormat::kIceDraw:
      head = IceDrawHead(start, rows);
      end = kIceDrawFontAndPalette;
      break;
    case ArtFormat::kAnsi:
    case ArtFormat::kPcBoard:
    case ArtFormat::kAvatar:
    case ArtFormat::kTundra:
      break;
  }
  head = std::min(head, kMaxTopBytes);
  if (static_cast<std::uint64_t>(head) + end >= content_size) {
    return {static_cast<std::size_t>(content_size), 0};
  }
  return {head, end};
}

}  // namespace artformats
