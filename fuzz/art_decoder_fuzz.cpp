// One decoder of artformats/, chosen when the target is built (ZARNE_ART_FORMAT), and the
// stream made of its cells. Input: a flags byte (bit 0: a SAUCE record is present), the
// SAUCE data type, file type, TInfo1 (a word), TFlags, then the file. What must hold:
// the cells within their budgets and as many as width times height; a font 1 to 32 rows
// high with all its glyphs; 6-bit palette values; SAUCE's bytes at the end left out; and
// the stream, drawn by the console driver, shows the cells' left 80 columns with no byte
// the console would act on but its own CR LF and sequences.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "artformats/art_format.hpp"
#include "artformats/cells_to_ansi.hpp"
#include "fuzz/fuzz_support.hpp"
#include "platform/console_driver.hpp"
#include "platform/screen_buffer.hpp"

namespace {

using artformats::ArtFormat;
using artformats::Cell;
using artformats::DecodedArt;

constexpr ArtFormat kFormat = ArtFormat::ZARNE_ART_FORMAT;

bool SameArt(const DecodedArt& a, const DecodedArt& b) {
  return a.width == b.width && a.height == b.height && a.cells == b.cells &&
         a.font.has_value() == b.font.has_value() &&
         (!a.font || a.font->glyphs == b.font->glyphs) && a.palette == b.palette &&
         a.ice_colours == b.ice_colours && a.notes == b.notes;
}

void CheckArt(const DecodedArt& art) {
  FUZZ_CHECK(art.format == kFormat);
  FUZZ_CHECK(art.width >= 0 && art.width <= artformats::kMaxWidth);
  FUZZ_CHECK(art.height >= 0);
  FUZZ_CHECK(art.cells.size() ==
             static_cast<std::size_t>(art.width) * static_cast<std::size_t>(art.height));
  FUZZ_CHECK(art.cells.size() <= artformats::kMaxCells);
  if (art.font) {
    FUZZ_CHECK(art.font->height >= artformats::kMinFontHeight &&
               art.font->height <= artformats::kMaxFontHeight);
    FUZZ_CHECK(art.font->count == 256 || art.font->count == 512);
    FUZZ_CHECK(art.font->glyphs.size() ==
               static_cast<std::size_t>(art.font->count * art.font->height));
  }
  if (art.palette) {
    for (const artformats::Rgb6& colour : *art.palette) {
      FUZZ_CHECK(colour.red < 64 && colour.green < 64 && colour.blue < 64);
    }
  }
}

void CheckStream(const DecodedArt& art) {
  const std::string stream = artformats::CellsToAnsiStream(art);
  int rows = 0;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(stream[i]);
    FUZZ_CHECK(byte != 7 && byte != 8 && byte != 9 && byte != 26);
    if (byte == 13) {
      FUZZ_CHECK(i + 1 < stream.size() && stream[i + 1] == '\n');
      ++rows;
    }
    if (byte == 10) FUZZ_CHECK(i > 0 && stream[i - 1] == '\r');
    if (byte == 27) FUZZ_CHECK(i + 1 < stream.size() && stream[i + 1] == '[');
  }
  FUZZ_CHECK(rows == art.height);
  if (art.height == 0 || art.height >= platform::kRows) return;
  platform::ScreenBuffer screen;
  platform::ConsoleDriver driver(screen);
  driver.Write(stream);
  for (int y = 0; y < art.height; ++y) {
    for (int x = 0; x < std::min(art.width, platform::kColumns); ++x) {
      const Cell cell = art.At(x, y);
      FUZZ_CHECK(screen.Character(x + 1, y + 1) == artformats::LookAlike(cell.character));
      FUZZ_CHECK(screen.Attribute(x + 1, y + 1) == cell.attribute);
    }
  }
  FUZZ_CHECK(driver.WrapsAtLineEnd() && driver.CurrentAttribute() == 0x07);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  artformats::SauceHints hints;
  hints.present = (input.Byte() & 1) != 0;
  hints.data_type = input.Byte();
  hints.file_type = input.Byte();
  hints.t_info1 = input.Word();
  hints.t_flags = input.Byte();
  const std::span<const std::uint8_t> file = input.Rest();

  const DecodedArt art = artformats::Decode(kFormat, file, hints);
  CheckArt(art);
  CheckStream(art);

  // The same file with a SAUCE of 9 bytes more at its end decodes alike.
  std::vector<std::uint8_t> longer(file.begin(), file.end());
  longer.insert(longer.end(), {26, 'S', 'A', 'U', 'C', 'E', '0', '0', 0});
  artformats::SauceHints with_sauce = hints;
  if (!hints.present) {
    with_sauce = {};
    with_sauce.present = true;  // a record that names nothing: the file alone decides
  }
  with_sauce.sauce_bytes = 9;
  FUZZ_CHECK(SameArt(art, artformats::Decode(kFormat, longer, with_sauce)));
  return 0;
}
