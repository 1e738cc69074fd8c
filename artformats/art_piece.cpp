/*
 * Turns a file's bytes into an ArtPiece, and a piece into the bytes for the console. The three
 * readers differ in what they get: the whole file, its two ends, or its first rows with record and
 * format already known. Each settles the record and the format, decodes cells where it has them,
 * and calls TakeLook last, because that weighs the record's wishes against the font and colours
 * found in the cells.
 */
#include "artformats/art_piece.hpp"

#include "artformats/art_format.hpp"
#include "artformats/cells_to_ansi.hpp"

namespace artformats {
namespace {

// The fonts a DOS screen draws for SAUCE's font names: the VGA's own, in code page 437.
bool IsVgaFontName(std::string_view name) {
  return name.empty() || name == "IBM VGA" || name == "IBM VGA 437";
}

// What SAUCE asks for, and the notes on what of it can't be done.
void TakeLook(ArtPiece& piece) {
  const SauceRecord& sauce = piece.sauce;
  // Either source is enough: a format that always has bright backgrounds keeps them without any
  // SAUCE flag.
  piece.ice_colours = piece.art.ice_colours || sauce.IceColours();
  piece.spacing = sauce.Spacing();
  piece.aspect = sauce.Aspect();
  if (piece.spacing == LetterSpacing::kInvalid) {
    piece.notes.emplace_back("its SAUCE letter spacing has both bits set: drawn 9 pixels wide");
    piece.spacing = LetterSpacing::kNone;
  }
  if (piece.aspect == AspectRatio::kInvalid) {
    piece.notes.emplace_back("its SAUCE aspect ratio has both bits set: drawn square");
    piece.aspect = AspectRatio::kNone;
  }
  // A font carried by the file itself wins, so the record's font name only matters when there is
  // none.
  if (sauce.HasAnsiFlags() && !IsVgaFontName(sauce.font_name) && !piece.art.font) {
    piece.notes.push_back("its SAUCE font '" + sauce.font_name +
                          "' is not at hand: drawn in the VGA font");
  }
  // Here the file has a font but ShownFont refuses its height, as it would one of 32 rows.
  if (piece.art.font && piece.ShownFont() == nullptr) {
    piece.notes.push_back("its font is " + std::to_string(piece.art.font->height) +
                          " rows high; the text screen draws fonts of " +
                          std::to_string(kMinShownFontHeight) + " to " +
                          std::to_string(kMaxShownFontHeight) + ": drawn in the VGA font");
  }
}

}  // namespace

const Font* ArtPiece::ShownFont() const {
  if (!art.font || art.font->height < kMinShownFontHeight ||
      art.font->height > kMaxShownFontHeight) {
    return nullptr;
  }
  // Points at the Font held in `art`, so it must not be used after that font is replaced or
  // destroyed.
  return &*art.font;
}

ArtFormat FormatOf(std::string_view name, std::span<const std::uint8_t> head,
                   const SauceRecord& sauce) {
  return DetectFormat(name, head, HintsOf(sauce));
}

ArtPiece ReadArtPiece(std::string_view name, std::span<const std::uint8_t> bytes) {
  ArtPiece piece;
  piece.sauce = ReadSauce(bytes);
  const SauceHints hints = HintsOf(piece.sauce);
  piece.format = DetectFormat(name, bytes, hints);
  if (piece.Decoded()) {
    piece.art = Decode(piece.format, bytes, hints);
    // This replaces the whole list, so it has to come before TakeLook adds its own notes.
    piece.notes = piece.art.notes;
    piece.width = piece.art.width;
  } else if (piece.sauce.data_type == kSauceCharacter) {
    piece.width = piece.sauce.t_info1;
  }
  TakeLook(piece);
  return piece;
}

ArtPiece ReadArtLook(std::string_view name, std::span<const std::uint8_t> head,
                     std::span<const std::uint8_t> tail) {
  ArtPiece piece;
  piece.sauce = ReadSauce(tail);
  piece.format = FormatOf(name, head, piece.sauce);
  // A decoded format takes its width from cells, and none are read here, so its width stays 0.
  if (!piece.Decoded() && piece.sauce.data_type == kSauceCharacter) {
    piece.width = piece.sauce.t_info1;
  }
  TakeLook(piece);
  return piece;
}

ArtPiece ReadArtTop(ArtFormat format, std::span<const std::uint8_t> part,
                    const SauceRecord& sauce) {
  ArtPiece piece;
  piece.sauce = sauce;
  piece.format = format;
  if (piece.Decoded()) {
    SauceHints hints = HintsOf(sauce);
    hints.sauce_bytes = 0;  // left out of the part already
    piece.art = Decode(format, part, hints);
    piece.notes = piece.art.notes;
    piece.width = piece.art.width;
  }
  TakeLook(piece);
  return piece;
}

std::vector<std::uint8_t> ConsoleBytes(const ArtPiece& piece, std::span<const std::uint8_t> bytes) {
  if (!piece.Decoded()) return {bytes.begin(), bytes.end()};
  const std::string stream = CellsToAnsiStream(piece.art);
  return {stream.begin(), stream.end()};
}

}  // namespace artformats
