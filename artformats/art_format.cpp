/*
 * Picks the decoder for an art file and runs it. DetectFormat goes through the evidence in a fixed
 * order and stops at the first that settles it; Decode then hands the bytes and the same hints to
 * that format's decoder. ANSI is both a real answer and the fallback, so a file that nothing
 * identifies comes out as ANSI and gets no cells.
 */
#include "artformats/art_format.hpp"

#include <array>
#include <utility>

#include "artformats/art_file_kinds.hpp"
#include "artformats/artworx.hpp"
#include "artformats/avatar.hpp"
#include "artformats/binary_text.hpp"
#include "artformats/ice_draw.hpp"
#include "artformats/pcboard.hpp"
#include "artformats/tundra.hpp"
#include "artformats/xbin.hpp"

namespace artformats {
namespace {

// Artworx is found through this table alone: it has neither a signature test nor a SAUCE type
// below.
constexpr std::array<std::pair<std::string_view, ArtFormat>, 7> kExtensions = {{
    {"BIN", ArtFormat::kBinaryText},
    {"XB", ArtFormat::kXBin},
    {"PCB", ArtFormat::kPcBoard},
    {"AVT", ArtFormat::kAvatar},
    {"ADF", ArtFormat::kArtworx},
    {"IDF", ArtFormat::kIceDraw},
    {"TND", ArtFormat::kTundra},
}};

bool SameLetters(std::string_view a, std::string_view upper) {
  if (a.size() != upper.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char c = (a[i] >= 'a' && a[i] <= 'z') ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
    if (c != upper[i]) return false;
  }
  return true;
}

// The format SAUCE names, or kAnsi with `named` false when it names none of ours.
ArtFormat SauceFormat(const SauceHints& hints, bool& named) {
  // `named` tells a record that says ANSI from one that says nothing usable, since both return
  // kAnsi. It is cleared only when every case has been passed.
  named = true;
  // The file type is not looked at for binary text, because there it holds half the width instead
  // of a format.
  if (hints.data_type == kSauceBinaryText) return ArtFormat::kBinaryText;
  if (hints.data_type == kSauceXBin) return ArtFormat::kXBin;
  if (hints.data_type == kSauceCharacter) {
    switch (hints.file_type) {
      case 0:  // plain text
      case kSauceAnsi:
      case 2:  // ANSI animation
        return ArtFormat::kAnsi;
      case kSaucePcBoard:
        return ArtFormat::kPcBoard;
      case kSauceAvatar:
        return ArtFormat::kAvatar;
      case kSauceTundra:
        return ArtFormat::kTundra;
      default:
        break;
    }
  }
  named = false;
  return ArtFormat::kAnsi;
}

}  // namespace

ArtFormat DetectFormat(std::string_view name, std::span<const std::uint8_t> bytes,
                       const SauceHints& hints) {
  // Signatures outrank the record and the name: a file that starts with XBin's is XBin even when
  // it is called "x.bin".
  if (StartsWith(bytes, kXBinSignature)) return ArtFormat::kXBin;
  if (StartsWith(bytes, kIceDrawSignature)) return ArtFormat::kIceDraw;
  if (StartsWith(bytes, kTundraSignature)) return ArtFormat::kTundra;
  if (hints.present) {
    bool named = false;
    const ArtFormat format = SauceFormat(hints, named);
    // A record that names ANSI ends the search too, so "x.pcb" with an ANSI record is ANSI and its
    // extension is never reached.
    if (named) return format;
  }
  const std::string_view extension = ExtensionOf(name);
  // An empty extension matches no entry, as the lengths differ, and falls through to ANSI.
  for (const auto& [known, format] : kExtensions) {
    if (SameLetters(extension, known)) return format;
  }
  return ArtFormat::kAnsi;
}

DecodedArt Decode(ArtFormat format, std::span<const std::uint8_t> bytes, const SauceHints& hints) {
  switch (format) {
    case ArtFormat::kBinaryText:
      return DecodeBinaryText(bytes, hints);
    case ArtFormat::kXBin:
      return DecodeXBin(bytes, hints);
    case ArtFormat::kPcBoard:
      return DecodePcBoard(bytes, hints);
    case ArtFormat::kAvatar:
      return DecodeAvatar(bytes, hints);
    case ArtFormat::kArtworx:
      return DecodeArtworx(bytes, hints);
    case ArtFormat::kIceDraw:
      return DecodeIceDraw(bytes, hints);
    case ArtFormat::kTundra:
      return DecodeTundra(bytes, hints);
    case ArtFormat::kAnsi:
      break;
  }
  DecodedArt art;
  art.notes.emplace_back("ANSI art is drawn by the console, not decoded");
  return art;
}

std::string_view FormatName(ArtFormat format) {
  switch (format) {
    case ArtFormat::kAnsi:
      return "ANSI";
    case ArtFormat::kBinaryText:
      return "Binary text";
    case ArtFormat::kXBin:
      return "XBin";
    case ArtFormat::kPcBoard:
      return "PCBoard";
    case ArtFormat::kAvatar:
      return "Avatar";
    case ArtFormat::kArtworx:
      return "Artworx";
    case ArtFormat::kIceDraw:
      return "iCE Draw";
    case ArtFormat::kTundra:
      return "Tundra";
  }
  return "?";
}

}  // namespace artformats
