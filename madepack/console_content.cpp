#include "madepack/console_content.hpp"

#include "artformats/art_format.hpp"
#include "artformats/art_piece.hpp"
#include "packdata/group_table.hpp"
#include "platform/directory_search.hpp"

namespace madepack {
namespace {

bool HasGroupExtension(const platform::DriveEntry& entry) {
  for (const packdata::ArtGroup& group : packdata::GroupTable) {
    if (platform::MatchesDosPattern(group.pattern, entry.dos_name)) return true;
  }
  return false;
}

platform::PieceLook LookOf(const artformats::ArtPiece& piece) { return {piece.ice_colours}; }

}  // namespace

void ConversionNotes::Add(std::string_view host_name, const std::vector<std::string>& notes) {
  for (const std::string& note : notes)
    lines_.push_back("'" + std::string(host_name) + "': " + note);
}

platform::EntryContent ConsoleContent(std::string host_name,
                                      std::shared_ptr<ConversionNotes> notes) {
  return [host_name = std::move(host_name),
          notes = std::move(notes)](std::span<const std::uint8_t> stored) {
    const artformats::ArtPiece piece = artformats::ReadArtPiece(host_name, stored);
    if (piece.Decoded() && notes) {
      std::vector<std::string> told;
      told.reserve(piece.notes.size());
      const std::string format(artformats::FormatName(piece.format));
      for (const std::string& note : piece.notes) told.push_back(format + ": " + note);
      notes->Add(host_name, told);
    }
    return platform::SuppliedContent{artformats::ConsoleBytes(piece, stored), LookOf(piece)};
  };
}

platform::EntryJudgement JudgeArt(const platform::DriveEntry& entry,
                                  std::span<const std::uint8_t> head,
                                  std::span<const std::uint8_t> tail,
                                  const std::shared_ptr<ConversionNotes>& notes) {
  const artformats::ArtPiece look = artformats::ReadArtLook(entry.host_name, head, tail);
  // A decoded piece's look is its own (an XBin's flag, say), known once it is read whole.
  if (look.Decoded()) return {ConsoleContent(entry.host_name, notes), {}};
  return {{}, LookOf(look)};
}

void ConvertArtAtOpen(platform::PackDrive& drive,
                      std::function<bool(const platform::DriveEntry&)> is_art,
                      std::shared_ptr<ConversionNotes> notes) {
  drive.JudgeAtOpen(artformats::kSignatureBytes, artformats::kSauceRecordSize,
                    [is_art = std::move(is_art), notes = std::move(notes)](
                        const platform::DriveEntry& entry, std::span<const std::uint8_t> head,
                        std::span<const std::uint8_t> tail) -> platform::EntryJudgement {
                      if (!is_art(entry)) return {};
                      return JudgeArt(entry, head, tail, notes);
                    });
}

// The choice is made at each file's open, not at the start: reading every file's first
// and last bytes before the first screen costs a large pack seconds (a directory of
// 100,000 files) or a pass over the archive, and the program can't tell the difference:
// the directory search gives it names and attributes only, a file's size and bytes come
// from the file it opens, and the converted bytes are all it ever reads there.
std::shared_ptr<ConversionNotes> ConvertGroupFiles(platform::PackDrive& drive) {
  auto notes = std::make_shared<ConversionNotes>();
  ConvertArtAtOpen(drive, HasGroupExtension, notes);
  return notes;
}

}  // namespace madepack
