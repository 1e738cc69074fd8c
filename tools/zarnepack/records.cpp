#include "tools/zarnepack/records.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <optional>

#include "packdata/artist_names.hpp"
#include "packdata/file_key.hpp"
#include "packdata/group_table.hpp"
#include "packdata/pack_files.hpp"
#include "platform/cp437.hpp"
#include "platform/directory_search.hpp"
#include "tools/zarnepack/artist_field.hpp"
#include "tools/zarnepack/crypt_io.hpp"
#include "tools/zarnepack/tool_machine.hpp"

namespace zarnepack {
namespace {

constexpr std::size_t kMaxDescription = decltype(packdata::InfoRecord::Description)::kCapacity;

// The text without its colour sequences (ESC '[' parameters and one final byte).
std::string VisibleLetters(std::string_view coloured) {
  std::string letters;
  for (std::size_t i = 0; i < coloured.size(); ++i) {
    if (coloured[i] == '\x1B' && i + 1 < coloured.size() && coloured[i + 1] == '[') {
      i += 2;
      while (i < coloured.size() && (coloured[i] < 0x40 || coloured[i] > 0x7E)) ++i;
      continue;
    }
    letters += coloured[i];
  }
  return letters;
}

std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

std::string_view TrimSpaces(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

SourceRecord ParseSourceLine(std::string_view line, int line_number) {
  const std::vector<std::string_view> fields = SplitTabs(line);
  if (fields.size() < 2 || fields.size() > 3) {
    throw ToolError("expected key, artist and description separated by tabs");
  }
  std::string name;
  for (const char c : fields[0]) {
    if (c != ' ') name += c;
  }
  if (name.empty()) throw ToolError("the key is empty");
  const std::optional<std::string> cp437_name = platform::Utf8ToCp437(name);
  if (!cp437_name) throw ToolError("the key has no code page 437 form");

  const std::string artist = StoredArtist(TrimSpaces(fields[1]));

  const auto is_control = [](char c) { return static_cast<std::uint8_t>(c) < 32; };
  const std::string_view description_utf8 = fields.size() == 3 ? fields[2] : "";
  if (std::any_of(description_utf8.begin(), description_utf8.end(), is_control)) {
    throw ToolError("the description holds a control character");
  }
  const std::optional<std::string> description = platform::Utf8ToCp437(description_utf8);
  if (!description) throw ToolError("the description has a character outside code page 437");
  // The glyphs of the codes below 32 (such as U+2190 for 27) would reach the console as
  // control bytes.
  if (std::any_of(description->begin(), description->end(), is_control)) {
    throw ToolError("the description has a character that is a control byte in the pack");
  }
  if (description->size() > kMaxDescription) {
    throw ToolError("the description has " + std::to_string(description->size()) +
                    " characters; at most " + std::to_string(kMaxDescription) + " fit");
  }

  SourceRecord source{line_number, {}};
  source.record.Key = packdata::FileKeyOf(*cp437_name);
  source.record.Artist = artist;
  source.record.Description = *description;
  return source;
}

}  // namespace

Database ReadDatabase(platform::Pc& pc, std::string_view name) {
  Database database;
  packdata::StoredInfoRecord pending{};
  std::size_t filled = 0;
  ReadDecrypted(pc, name, [&](std::span<const std::uint8_t> plain) {
    while (!plain.empty()) {
      const std::size_t n = std::min(plain.size(), pending.size() - filled);
      std::copy_n(plain.begin(), n, pending.begin() + static_cast<std::ptrdiff_t>(filled));
      filled += n;
      plain = plain.subspan(n);
      if (filled == pending.size()) {
        database.records.push_back(packdata::InfoRecord::Load(pending));
        filled = 0;
      }
    }
  });
  database.stray_bytes = filled;
  return database;
}

std::string ArtistText(const packdata::InfoRecord& record) {
  if (record.Artist.View().empty()) return "(no artist)";
  const std::string letters = Printable(VisibleLetters(record.Artist));
  const int number = packdata::ArtistNumberOf(record.Artist);
  return letters + (number == 0 ? " (not built-in)" : " (" + std::to_string(number) + ")");
}

std::string RecordLine(const packdata::InfoRecord& record) {
  return Printable(record.Key) + "\t" + ArtistSourceField(record.Artist) + "\t" +
         Printable(record.Description);
}

std::vector<SourceRecord> ParseSource(std::string_view text, std::string_view source_name) {
  std::vector<SourceRecord> records;
  std::map<std::string, int> line_of_key;
  int line_number = 0;
  while (!text.empty()) {
    ++line_number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (TrimSpaces(line).empty() || line.front() == '#') continue;
    const std::string place = std::string(source_name) + ":" + std::to_string(line_number);
    try {
      records.push_back(ParseSourceLine(line, line_number));
    } catch (const ToolError& error) {
      throw ToolError(place + ": " + error.what());
    }
    const std::string key = records.back().record.Key.Str();
    const auto [earlier, fresh] = line_of_key.emplace(key, line_number);
    if (!fresh) {
      throw ToolError(place + ": the key '" + Printable(key) + "' was given on line " +
                      std::to_string(earlier->second) + " already");
    }
  }
  return records;
}

std::vector<std::string> ZarKeys(platform::Pc& pc) {
  std::vector<std::string> keys;
  platform::DirectorySearch search;
  for (bool found =
           search.FindFirst(pc.Dos(), packdata::kHouseArtPattern, platform::attribute::kAnyEntry);
       found; found = search.FindNext()) {
    keys.push_back(packdata::FileKeyOf(search.Entry().name).Str());
  }
  return keys;
}

std::size_t GroupFileCount(platform::Pc& pc) {
  std::size_t count = 0;
  for (const packdata::ArtGroup& group : packdata::GroupTable) {
    platform::DirectorySearch search;
    for (bool found = search.FindFirst(pc.Dos(), group.pattern, platform::attribute::kAnyEntry);
         found; found = search.FindNext()) {
      if ((search.Entry().attributes & platform::attribute::kDirectory) == 0) ++count;
    }
  }
  return count;
}

void WriteDatabase(platform::Pc& pc, const std::vector<packdata::InfoRecord>& records) {
  std::vector<std::uint8_t> plain;
  plain.reserve(records.size() * packdata::kInfoRecordSize);
  for (const packdata::InfoRecord& record : records) {
    const packdata::StoredInfoRecord stored = record.Store();
    plain.insert(plain.end(), stored.begin(), stored.end());
  }
  WriteEncrypted(pc, packdata::kPlainDatabaseName, plain);
  pc.Dos().Replace(packdata::kPlainDatabaseName, packdata::kDatabaseName);
}

}  // namespace zarnepack
