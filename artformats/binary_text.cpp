/*
 * Settles a width, then lays character and attribute pairs out in rows through CellRows.
 */
#include "artformats/binary_text.hpp"

#include <string>

#include "artformats/cell_rows.hpp"

namespace artformats {
namespace {

constexpr std::size_t kOneScreenBytes = 4000;

int WidthOf(Bytes content, const SauceHints& hints) {
  // A file type of 40 means 80 columns; a file type of 0 gives no width and falls back to the
  // size, taken without SAUCE.
  if (hints.present && hints.data_type == kSauceBinaryText && hints.file_type > 0) {
    return 2 * hints.file_type;
  }
  return content.size() == kOneScreenBytes ? 80 : kBinaryTextDefaultWidth;
}

}  // namespace

void DecodePairs(Bytes data, int width, DecodedArt& art) {
  if (data.size() % 2 != 0) {
    art.notes.emplace_back("an odd byte at the end is left out");
  }
  // Rounds down, so 2001 bytes give 1000 cells and the last byte is never read.
  const std::size_t pairs = data.size() / 2;
  CellRows rows(width, pairs);
  rows.PutPairs(data.data(), pairs);
  rows.Finish(art);
}

DecodedArt DecodeBinaryText(Bytes file, const SauceHints& hints) {
  DecodedArt art;
  art.format = ArtFormat::kBinaryText;
  const Bytes content = ContentOf(file, hints);
  art.ice_colours = hints.present && (hints.t_flags & kSauceNonBlink) != 0;
  if (content.empty()) art.notes.emplace_back("the file holds no cells");
  DecodePairs(content, WidthOf(content, hints), art);
  return art;
}

}  // namespace artformats
