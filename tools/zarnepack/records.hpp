#pragma once
// The info database as a pack maker sees it: its records read from the encrypted file,
// shown as text, and made from a tab-separated source list.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "packdata/info_record.hpp"
#include "platform/pc.hpp"

namespace zarnepack {

struct Database {
  std::vector<packdata::InfoRecord> records;
  // Bytes behind the last whole record: the viewer never reads them.
  std::size_t stray_bytes = 0;
};
// The records of the encrypted database `name` (the data files' stops end it at once).
Database ReadDatabase(platform::Pc& pc, std::string_view name);

// The artist as visible letters (colour sequences dropped) and which built-in name it is:
// "Kestrel (1)", or "Someone (not built-in)".
std::string ArtistText(const packdata::InfoRecord& record);
// One record as a line of tab-separated key, artist and description (UTF-8), the artist
// written as a source list gives it, so that the line reads back as the same record.
std::string RecordLine(const packdata::InfoRecord& record);

// One line of a source list, checked: its key, the artist, the description.
struct SourceRecord {
  int line_number = 0;
  packdata::InfoRecord record;
};
// Parses a source list (UTF-8; lines of key or file name, artist, description separated by
// tabs; empty lines and lines starting with '#' skipped). The artist is a built-in's
// number 1..3, its name or the "Name (N)" of the records listing, or any name
// (StoredArtist). Every fault is a ToolError naming `source_name` and the line.
std::vector<SourceRecord> ParseSource(std::string_view text, std::string_view source_name);

// The keys of the "*.ZAR" files of the machine's directory, in search order.
std::vector<std::string> ZarKeys(platform::Pc& pc);

// How many files (not folders) of the ten groups the machine's directory holds.
std::size_t GroupFileCount(platform::Pc& pc);

// Writes "ZARNE.DAT" in the machine's directory from `records`, encrypted; the database
// that was there stays until the new one takes its place in one step.
void WriteDatabase(platform::Pc& pc, const std::vector<packdata::InfoRecord>& records);

}  // namespace zarnepack
