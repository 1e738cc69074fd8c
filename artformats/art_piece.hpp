#pragma once
// An art file read for showing: its SAUCE record, its format, for the formats the decoders
// read its cells, and how it asks to be drawn (bright backgrounds, letter spacing, pixel
// shape, font). The console draws ANSI itself; the others reach it as ConsoleBytes.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "artformats/decoded_art.hpp"
#include "artformats/sauce_record.hpp"

namespace artformats {

struct ArtPiece {
  SauceRecord sauce;
  ArtFormat format = ArtFormat::kAnsi;
  DecodedArt art;  // the cells, font and palette; none for ANSI
  // What was wrong with the file, or is done to it to show it, one sentence each.
  std::vector<std::string> notes;
  bool ice_colours = false;  // attribute bit 7 is a bright background
  LetterSpacing spacing = LetterSpacing::kNone;
  AspectRatio aspect = AspectRatio::kNone;
  // The piece's width in columns: the decoded cells', or for ANSI SAUCE's (0: not given).
  int width = 0;

  bool Decoded() const { return format != ArtFormat::kAnsi; }
  // Wider than the console's 80 columns: the viewer shows its left 80.
  bool Wide() const { return width > 80; }
  // The font the screen is drawn with for the piece: its own, when of a height the text
  // screen has (8 to 16 rows); null for the VGA's.
  const Font* ShownFont() const;
};

// The most of a file's start that FormatOf looks at.
inline constexpr std::size_t kSignatureBytes = 16;

// The format of the file `name` from its first bytes (kSignatureBytes are enough) and its
// SAUCE record.
ArtFormat FormatOf(std::string_view name, std::span<const std::uint8_t> head,
                   const SauceRecord& sauce);

// Reads the whole file `bytes`, named `name` (its extension counts, any case).
ArtPiece ReadArtPiece(std::string_view name, std::span<const std::uint8_t> bytes);

// The same for an ANSI file of which only the start and the end are read (`head`, and
// `tail`: its last kSauceTailSize bytes or all of it): its SAUCE and what that asks for.
// A file of another format gives its format and no cells.
ArtPiece ReadArtLook(std::string_view name, std::span<const std::uint8_t> head,
                     std::span<const std::uint8_t> tail);

// The same for the part of a file in a decoded format that holds its first rows (see
// artformats/piece_top.hpp): `part` holds no SAUCE; `sauce` was read from the file's end
// and `format` chosen from its start (FormatOf). Its notes are the decoder's on the part.
ArtPiece ReadArtTop(ArtFormat format, std::span<const std::uint8_t> part, const SauceRecord& sauce);

// The bytes the console is given for the piece whose file is `bytes`: a decoded piece's
// cells as CellsToAnsiStream writes them (its SAUCE left behind), an ANSI file as it is.
std::vector<std::uint8_t> ConsoleBytes(const ArtPiece& piece, std::span<const std::uint8_t> bytes);

}  // namespace artformats
