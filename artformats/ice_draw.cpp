/*
 * Decodes an iCE Draw file by taking the header off the front and the font and palette off the
 * back, then reading what lies between as pairs and runs into CellRows. A wrong signature or a
 * short header returns at once with a note and no cells. Later problems add a note and keep the
 * cells read so far.
 */
#include "artformats/ice_draw.hpp"

#include <string>

#include "artformats/cell_rows.hpp"

namespace artformats {
namespace {

constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kFontSize = 256 * 16;
constexpr std::size_t kPaletteSize = 48;
constexpr std::uint8_t kRunMark = 1;

}  // namespace

DecodedArt DecodeIceDraw(Bytes file, const SauceHints& hints) {
  DecodedArt art;
  art.format = ArtFormat::kIceDraw;
  art.ice_colours = true;
  const Bytes content = ContentOf(file, hints);
  if (!StartsWith(content, kIceDrawSignature)) {
    art.notes.emplace_back("not an iCE Draw file: it does not start with 4 and \"1.4\"");
    return art;
  }
  if (content.size() < kHeaderSize) {
    art.notes.push_back("the iCE Draw header is cut short: " + std::to_string(content.size()) +
                        " of 12 bytes");
    return art;
  }
  const int width = WordAt(content, 8) + 1;
  const int top = WordAt(content, 6);
  const int bottom = WordAt(content, 10);
  // Both ends count: top 0 and bottom 24 claim 25 rows. A bottom smaller than top claims none, so
  // the note on missing rows can't appear.
  const int claimed_rows = bottom >= top ? bottom - top + 1 : 0;

  Bytes data = content.subspan(kHeaderSize);
  // These come off before the loop runs, or their bytes would be read as cells.
  if (data.size() >= kFontSize + kPaletteSize) {
    const std::size_t end = data.size() - kFontSize - kPaletteSize;
    art.font = ReadFont(data.subspan(end, kFontSize), 16, 256);
    art.palette = ReadPalette(data.subspan(end + kFontSize), art.notes);
    data = data.first(end);
  } else {
    art.notes.emplace_back("the font and the palette at the end are missing");
  }

  CellRows rows(width, data.size() / 2);
  std::size_t at = 0;
  bool cut_run = false;
  while (at + 2 <= data.size() && rows.Accepts()) {
    const Cell cell{data[at], data[at + 1]};
    // A plain pair can't hold character 1, so such a cell needs a run: 1, 0, 1, 0, 1, 7 puts it
    // once with attribute 7. The run's second byte is not looked at.
    if (cell.character != kRunMark) {
      rows.Put(cell);
      at += 2;
      continue;
    }
    if (at + 6 > data.size()) {
      cut_run = true;
      break;
    }
    rows.Put(Cell{data[at + 4], data[at + 5]}, WordAt(data, at + 2));
    at += 6;
  }
  if (cut_run) art.notes.emplace_back("the last run is cut short");
  // Pairs take 2 bytes and runs 6, so an odd size leaves one byte over; after a cut run that byte
  // belongs to the run already noted.
  if (data.size() % 2 != 0 && !cut_run)
    art.notes.emplace_back("an odd byte at the end is left out");
  const int full_rows = rows.Rows() + (rows.Column() > 0 ? 1 : 0);
  if (!rows.Full() && full_rows < claimed_rows) {
    art.notes.push_back("the header says " + CountOf(claimed_rows, "row") + ", the data holds " +
                        std::to_string(full_rows));
  }
  rows.Finish(art);
  return art;
}

}  // namespace artformats
