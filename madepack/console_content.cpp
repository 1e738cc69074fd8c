#include "madepack/console_content.hpp"

#include "artformats/art_format.hpp"
#include "artformats/art_piece.hpp"

#include <set>
#include "packdata/group_table.hpp"
#include "platform/directory_search.hpp"

namespace madepack {
namespace {

bool IsFolder(const platform::DriveEntry& entry) {
  return (entry.attributes & platform::attribute::kDirectory) != 0;
}

bool HasGroupExtension(const platform::DriveEntry& entry) {
  for (const packdata::ArtGroup& group : packdata::GroupTable) {
    if (platform::MatchesDosPattern(group.pattern, entry.dos_name)) return true;
  }
  return false;
}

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
    return artformats::ConsoleBytes(piece, stored);
  };
}

bool IsDecodedFormat(platform::PackDrive& drive, const platform::DriveEntry& entry,
                     std::span<const std::uint8_t> tail) {
  const artformats::SauceRecord sauce = artformats::ReadSauce(tail);
  const std::vector<std::uint8_t> head = drive.IsArchive()
                                             ? std::vector<std::uint8_t>{}
                                             : drive.ReadHead(entry, artformats::kSignatureBytes);
  return artformats::FormatOf(entry.host_name, head, sauce) != artformats::ArtFormat::kAnsi;
}

void SupplyConsoleContent(platform::PackDrive& drive,
                          const std::function<bool(const platform::DriveEntry&)>& convert,
                          const std::shared_ptr<ConversionNotes>& notes) {
  const std::vector<platform::DriveEntry>& entries = drive.Entries();
  std::vector<platform::DriveAlias> aliases;
  aliases.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const platform::DriveEntry& entry = entries[i];
    platform::EntryContent content;
    if (!IsFolder(entry) && convert(entry)) content = ConsoleContent(entry.host_name, notes);
    aliases.push_back({i, entry.dos_name, std::move(content)});
  }
  drive.SeeOnly(std::move(aliases));
}

std::shared_ptr<ConversionNotes> ConvertGroupFiles(platform::PackDrive& drive) {
  auto notes = std::make_shared<ConversionNotes>();
  if (drive.IsArchive()) return notes;
  std::set<std::string> decoded;
  drive.ReadTails(artformats::kSauceRecordSize,
                  [&](const platform::DriveEntry& entry, std::span<const std::uint8_t> tail) {
                    if (HasGroupExtension(entry) && IsDecodedFormat(drive, entry, tail)) {
                      decoded.insert(entry.dos_name);
                    }
                  });
  if (decoded.empty()) return notes;
  SupplyConsoleContent(
      drive, [&](const platform::DriveEntry& entry) { return decoded.count(entry.dos_name) != 0; },
      notes);
  return notes;
}

}  // namespace madepack
