#include "tools/zarnepack/format_check.hpp"

#include "artformats/art_format.hpp"
#include "artformats/art_piece.hpp"
#include "artformats/cells_to_ansi.hpp"
#include "tools/zarnepack/tool_machine.hpp"

namespace zarnepack {
namespace {

// The most of a file that is read: what the viewer reads of a file it converts.
constexpr std::size_t kMaxReadBytes = std::size_t{64} << 20;

std::string SauceFlags(const artformats::ArtPiece& piece) {
  const artformats::SauceRecord& sauce = piece.sauce;
  if (sauce.state != artformats::SauceState::kFound) return "no SAUCE";
  std::vector<std::string> flags;
  if (sauce.IceColours()) flags.emplace_back("iCE colours");
  switch (sauce.Spacing()) {
    case artformats::LetterSpacing::kEight:
      flags.emplace_back("8-pixel letters");
      break;
    case artformats::LetterSpacing::kNine:
      flags.emplace_back("9-pixel letters");
      break;
    default:
      break;
  }
  if (sauce.Aspect() == artformats::AspectRatio::kLegacy) flags.emplace_back("4:3 aspect");
  if (sauce.Aspect() == artformats::AspectRatio::kSquare) flags.emplace_back("square pixels");
  if (sauce.HasAnsiFlags() && !sauce.font_name.empty()) {
    flags.push_back("font " + Printable(sauce.font_name));
  }
  if (flags.empty()) return "SAUCE: no flags";
  std::string text = "SAUCE:";
  for (std::size_t i = 0; i < flags.size(); ++i) text += (i == 0 ? " " : ", ") + flags[i];
  return text;
}

}  // namespace

FileFormat CheckFileFormat(platform::PackDrive& drive, const platform::DriveEntry& entry) {
  const std::vector<std::uint8_t> bytes = drive.ReadHead(entry, kMaxReadBytes);
  const artformats::ArtPiece piece = artformats::ReadArtPiece(entry.host_name, bytes);
  const std::string format(artformats::FormatName(piece.format));
  FileFormat result;
  result.line = format + ", " + SauceFlags(piece);
  if (piece.Wide()) {
    result.line += ", " + std::to_string(piece.width) + " columns (the viewer shows the left " +
                   std::to_string(artformats::kStreamColumns) + ")";
  }
  if (!piece.Decoded()) {
    result.line += "; drawn by the console as it is";
  } else if (piece.notes.empty()) {
    result.line += "; converts cleanly";
  } else {
    result.line += "; converts with " + std::to_string(piece.notes.size()) +
                   (piece.notes.size() == 1 ? " problem" : " problems");
  }
  for (const std::string& note : piece.notes) {
    result.warnings.push_back(QuotedHostName(entry.host_name) + ": " + format + ": " +
                              Printable(note));
  }
  return result;
}

}  // namespace zarnepack
