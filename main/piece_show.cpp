/*
 * Draws one art file by one of two routes, picked from the file's first and last bytes alone. A
 * format without decoded cells goes through platform::ShowFile as a stream; a decoded one is read
 * into memory, turned into character and attribute bytes and placed as rows. On both routes the
 * notes are handed over and the look is set before anything is drawn.
 */
#include "main/piece_show.hpp"

#include <algorithm>
#include <memory>

#include "artformats/art_format.hpp"
#include "artformats/art_piece.hpp"
#include "platform/pack_drive.hpp"
#include "platform/show_file.hpp"
#include "platform/vga.hpp"

namespace zarne_main {
namespace {

void TellNotes(const std::string& name, const artformats::ArtPiece& piece,
               madepack::ConversionNotes& notes) {
  std::vector<std::string> told;
  const std::string format(artformats::FormatName(piece.format));
  for (const std::string& note : piece.notes) told.push_back(format + ": " + note);
  notes.Add(name, told);
}

}  // namespace

void SetPieceLook(platform::Vga& vga, const artformats::ArtPiece& piece) {
  // The top bit of an attribute either blinks the character or brightens its background, so iCE
  // colours need blinking off.
  vga.SetBlinkEnabled(!piece.ice_colours);
  vga.SetCharacterWidth(piece.spacing == artformats::LetterSpacing::kEight
                            ? platform::kEightPixelCharacters
                            : platform::kNinePixelCharacters);
  vga.SetLegacyAspect(piece.aspect == artformats::AspectRatio::kLegacy);
  // A piece without its own font or palette changes neither here, so a VGA used for several pieces
  // must be reset first, as ShowPiece does.
  if (const artformats::Font* font = piece.ShownFont()) {
    vga.LoadFont(std::make_shared<const platform::TextFont>(
        platform::TextFont{font->height, font->count, font->glyphs}));
  }
  if (piece.art.palette) {
    platform::DacTable dac = vga.Dac();
    for (int colour = 0; colour < 16; ++colour) {
      const artformats::Rgb6 rgb = (*piece.art.palette)[static_cast<std::size_t>(colour)];
      // A colour's number need not be its DAC entry. An entry takes three bytes: entry 20 is
      // dac[60] to dac[62].
      const std::size_t entry = platform::Vga::DacIndexOfColour(colour);
      dac[3 * entry] = rgb.red;
      dac[3 * entry + 1] = rgb.green;
      dac[3 * entry + 2] = rgb.blue;
    }
    vga.WriteDac(dac);
  }
}

std::vector<std::uint8_t> PieceCellBytes(const artformats::DecodedArt& art, int columns,
                                         std::uint8_t blank_attribute) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(2 * static_cast<std::size_t>(columns) * static_cast<std::size_t>(art.height));
  for (int y = 0; y < art.height; ++y) {
    for (int x = 0; x < columns; ++x) {
      // The width test keeps At inside the art; a wider art loses its right part to the loop's
      // bound.
      const artformats::Cell cell =
          x < art.width ? art.At(x, y) : artformats::Cell{' ', blank_attribute};
      bytes.push_back(cell.character);
      bytes.push_back(cell.attribute);
    }
  }
  return bytes;
}

const platform::DriveEntry* FindEntry(platform::PackDrive& drive, const std::string& name) {
  if (const platform::DriveEntry* entry = drive.Lookup(name)) return entry;
  // Lookup went first, so a DOS name wins over another entry's identical own name.
  for (const platform::DriveEntry& entry : drive.Entries()) {
    if (entry.host_name == name && !drive.IsErased(entry)) return &entry;
  }
  return nullptr;
}

void ShowPiece(platform::Pc& pc, const platform::HostEntry& file, const std::string& name,
               madepack::ConversionNotes& notes) {
  platform::Vga& vga = pc.Video();
  vga.ResetTextLook();
  vga.WriteDac(platform::StandardPalette());
  const platform::FileEnds ends =
      platform::ReadFileEnds(file, artformats::kSignatureBytes, artformats::kSauceTailSize);
  const artformats::ArtPiece look = artformats::ReadArtLook(name, ends.head, ends.tail);
  if (!look.Decoded()) {
    TellNotes(name, look, notes);
    SetPieceLook(vga, look);
    platform::ShowFile(pc, file);
    return;
  }
  const std::vector<std::uint8_t> bytes = platform::ReadFileBytes(file, kMaxDecodedFileBytes);
  artformats::ArtPiece piece = artformats::ReadArtPiece(name, bytes);
  // A full buffer alone doesn't prove that more follows: a regular file of exactly 64 MiB fills it
  // too and gets no note. For a file that is not regular the size is not relied on, and a full
  // buffer is enough.
  if (bytes.size() == kMaxDecodedFileBytes && (!ends.regular || ends.size > bytes.size())) {
    piece.notes.push_back("the file is larger than " + std::to_string(kMaxDecodedFileBytes >> 20) +
                          " MiB: what lies behind is left out");
  }
  TellNotes(name, piece, notes);
  SetPieceLook(vga, piece);
  platform::ShowCellRows(pc, PieceCellBytes(piece.art, platform::kColumns, pc.ClearAttribute()));
  // The rows above were cut to the screen's width, so a wider piece is laid out again here.
  if (piece.art.height > 0) {
    // For a picture of the whole piece: its full width, at least the screen's.
    auto whole = std::make_shared<platform::Pc::WholePiece>();
    whole->width = std::max(piece.art.width, platform::kColumns);
    whole->cells = PieceCellBytes(piece.art, whole->width, pc.ClearAttribute());
    pc.SetPiece(std::move(whole));
  }
}

}  // namespace zarne_main
