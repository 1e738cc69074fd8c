#include "main/thumbnail.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "artformats/art_format.hpp"
#include "artformats/art_piece.hpp"
#include "artformats/piece_top.hpp"
#include "hosts/headless/png_snapshot.hpp"
#include "hosts/headless/whole_piece.hpp"
#include "main/piece_show.hpp"
#include "main/thumbnail_input.hpp"
#include "picture/area_scale.hpp"
#include "picture/text_look.hpp"
#include "platform/console_driver.hpp"
#include "platform/console_output.hpp"
#include "platform/escaped_text.hpp"
#include "platform/screen_buffer.hpp"
#include "platform/vga.hpp"

namespace zarne_main {
namespace {

constexpr int kExitFailed = 2;
constexpr std::size_t kTopRowBytes = kThumbnailRows * platform::kRowBytes;
constexpr std::uint64_t kAnsiTopBytes = std::uint64_t{512} << 10;
constexpr std::size_t kAnsiReadBytes = 4096;
constexpr std::uint8_t kEndOfText = 26;

// An ANSI file through DOS's console output and the driver, as --show sends it, up to its
// first 26: the rows a picture of the whole piece begins with, at most kThumbnailRows.
// Once that many rows have scrolled off the screen they are drawn no more and the read
// ends (a later clear screen, which would start a whole picture again, is not read); art
// that redraws its rows without scrolling ends at kAnsiTopBytes.
std::vector<std::uint8_t> AnsiTop(const ThumbnailInput& input, picture::BlinkMode blink) {
  platform::ScreenBuffer screen;
  screen.Fill(' ', 0x07);
  platform::ConsoleDriver driver(screen);
  platform::ConsoleOutput output(driver);
  const std::uint64_t end = std::min(input.Size(), kAnsiTopBytes);
  bool drawn = false;
  for (std::uint64_t at = 0; at < end && driver.Kept().Count() < kThumbnailRows;) {
    const std::vector<std::uint8_t> chunk = input.ReadAt(
        at, static_cast<std::size_t>(std::min<std::uint64_t>(kAnsiReadBytes, end - at)));
    if (chunk.empty()) break;
    const auto end_of_text = std::find(chunk.begin(), chunk.end(), kEndOfText);
    const auto text = static_cast<std::size_t>(end_of_text - chunk.begin());
    output.Write(std::span(chunk.data(), text));
    drawn = drawn || text > 0;
    if (end_of_text != chunk.end()) break;
    at += chunk.size();
  }
  if (!drawn) throw ThumbnailError("it holds nothing to draw");
  std::vector<std::uint8_t> cells =
      headless::WholePieceCells(driver.Kept(), screen.Bytes(), driver.Cursor().y, blink);
  cells.resize(std::min(cells.size(), kTopRowBytes));
  return cells;
}

// The part of a decoded format's file that holds its top, decoded.
artformats::ArtPiece DecodedTop(const ThumbnailInput& input, artformats::ArtFormat format,
                                const std::vector<std::uint8_t>& start,
                                const artformats::SauceRecord& sauce) {
  const std::uint64_t content_size =
      input.Size() - std::min<std::uint64_t>(sauce.sauce_bytes, input.Size());
  const artformats::TopPart part = artformats::TopPartOf(
      format, start, content_size, artformats::HintsOf(sauce), kThumbnailRows);
  std::vector<std::uint8_t> bytes = input.ReadAt(0, part.head_bytes);
  if (part.end_bytes > 0) {
    const std::vector<std::uint8_t> end =
        input.ReadAt(content_size - part.end_bytes, part.end_bytes);
    bytes.insert(bytes.end(), end.begin(), end.end());
  }
  artformats::ArtPiece piece = artformats::ReadArtTop(format, bytes, sauce);
  if (piece.art.height == 0) {
    throw ThumbnailError(std::string(artformats::FormatName(format)) + ": " +
                         (piece.notes.empty() ? "it holds no cells" : piece.notes.front()));
  }
  piece.art.height = std::min(piece.art.height, kThumbnailRows);
  piece.art.cells.resize(static_cast<std::size_t>(piece.art.width) *
                         static_cast<std::size_t>(piece.art.height));
  return piece;
}

// The top of the file at `path` drawn as the VGA shows it for the piece.
picture::ColourNumberImage DrawTop(const std::string& path,
                                   const host_common::PictureOptions& options) {
  const ThumbnailInput input(path);
  const std::vector<std::uint8_t> start = input.ReadAt(0, artformats::kTopStartBytes);
  const std::vector<std::uint8_t> tail = input.ReadEnd(artformats::kSauceTailSize);
  const artformats::SauceRecord sauce = artformats::ReadSauce(tail);
  const artformats::ArtFormat format = artformats::FormatOf(path, start, sauce);
  const artformats::ArtPiece piece = format == artformats::ArtFormat::kAnsi
                                         ? artformats::ReadArtLook(path, start, tail)
                                         : DecodedTop(input, format, start, sauce);
  platform::Vga vga;
  SetPieceLook(vga, piece);
  const picture::VgaFont font = picture::VgaFont::Load(options.font_path);
  picture::RasterOptions raster;
  raster.blink = picture::ShownBlinkMode(options.blink, vga);
  raster.blink_visible = true;
  picture::ColourNumberImage image;
  if (piece.Decoded()) {
    // As a picture of the whole piece: its full width, at least the screen's.
    const int columns = std::max(piece.art.width, platform::kColumns);
    picture::RasteriseLookCells(PieceCellBytes(piece.art, columns, 0x07), columns, vga, font,
                                raster, image);
  } else {
    const std::vector<std::uint8_t> top = AnsiTop(input, raster.blink);
    if (picture::HasOwnLook(vga)) {
      picture::RasteriseLookCells(top, platform::kColumns, vga, font, raster, image);
    } else {
      picture::RasteriseCellRows(top, vga, font, raster, image);
    }
  }
  return image;
}

void Tell(const std::string& message) { std::fprintf(stderr, "zarneview: %s\n", message.c_str()); }

}  // namespace

int WriteThumbnail(const ThumbnailRequest& request, const host_common::PictureOptions& picture) {
  const std::string quoted_in = "'" + platform::EscapedText(request.in) + "'";
  picture::ColourNumberImage top;
  try {
    top = DrawTop(request.in, picture);
  } catch (const ThumbnailError& error) {
    Tell("no thumbnail of " + quoted_in + ": " + platform::EscapedText(error.what()));
    return kExitFailed;
  } catch (const picture::FontError& error) {
    Tell(platform::EscapedText(error.what()));
    return kExitFailed;
  }
  const picture::RgbImage small =
      picture::ScaleDown(top, picture::FitWithin(top.width, top.height, request.size));
  if (const std::string error = headless::WritePng(request.out, small); !error.empty()) {
    Tell(platform::EscapedText(error));
    return kExitFailed;
  }
  return 0;
}

}  // namespace zarne_main
