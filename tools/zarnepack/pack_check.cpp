#include "tools/zarnepack/pack_check.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "madepack/made_pack.hpp"
#include "packdata/file_key.hpp"
#include "packdata/group_table.hpp"
#include "packdata/info_record.hpp"
#include "packdata/pack_files.hpp"
#include "platform/cp437.hpp"
#include "platform/directory_search.hpp"
#include "platform/escaped_text.hpp"
#include "tools/zarnepack/crypt_io.hpp"
#include "tools/zarnepack/format_check.hpp"
#include "tools/zarnepack/leftover_files.hpp"
#include "tools/zarnepack/news_text.hpp"
#include "tools/zarnepack/records.hpp"
#include "tools/zarnepack/tool_machine.hpp"

namespace zarnepack {
namespace {

constexpr std::uint8_t kPauseByte = 0xF7;
constexpr std::uint8_t kEndOfText = 26;

struct ListedFile {
  std::string name;  // as the directory search delivers it
  std::string key;   // 12 characters
  bool is_directory = false;
  std::string long_name;  // the pack's own name (UTF-8) when it is not the DOS name
  std::string format;     // what the viewer makes of it (format_check.hpp)
};

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The pack's name of `dos_name`, when the viewer sees it under another (a short name).
std::string LongNameOf(platform::PackDrive& drive, std::string_view dos_name) {
  const platform::PackDrive::Entry* entry = drive.Lookup(dos_name);
  if (entry == nullptr) return {};
  const std::optional<std::string> cp437 = platform::Utf8ToCp437(entry->host_name);
  std::string upper = cp437.value_or("");
  for (char& c : upper) c = UpperAscii(c);
  return upper == entry->dos_name ? std::string() : entry->host_name;
}

struct Group {
  std::string label;  // UTF-8
  std::string_view pattern;
  std::vector<ListedFile> files;
};

std::string Quoted(std::string_view cp437) { return "\"" + Printable(cp437) + "\""; }

std::vector<Group> ListGroups(platform::Pc& pc, platform::PackDrive& drive) {
  std::vector<Group> groups;
  for (const packdata::ArtGroup& art_group : packdata::GroupTable) {
    Group group{platform::Cp437ToUtf8(art_group.label), art_group.pattern, {}};
    platform::DirectorySearch search;
    for (bool found = search.FindFirst(pc.Dos(), art_group.pattern, platform::attribute::kAnyEntry);
         found; found = search.FindNext()) {
      const platform::FoundEntry& entry = search.Entry();
      group.files.push_back({entry.name,
                             packdata::FileKeyOf(entry.name).Str(),
                             (entry.attributes & platform::attribute::kDirectory) != 0,
                             LongNameOf(drive, entry.name),
                             {}});
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

// Whether a host name ends in the extension of one of the groups (any case).
bool LooksLikeArt(std::string_view host_name) {
  const auto dot = host_name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string extension(host_name.substr(dot));
  for (char& c : extension) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return std::any_of(
      packdata::GroupTable.begin(), packdata::GroupTable.end(),
      [&](const packdata::ArtGroup& group) { return group.pattern.substr(1) == extension; });
}

// Art files that the viewer can't see: names with no DOS form at all.
void CheckHostNames(const platform::PackDrive& drive, std::vector<std::string>& problems) {
  for (const std::string& host_name : drive.Unseen()) {
    if (!LooksLikeArt(host_name)) continue;
    problems.push_back(QuotedHostName(host_name) +
                       " has no DOS name (characters outside code page 437, or control "
                       "characters): the viewer never lists it");
  }
}

struct News {
  std::size_t characters = 0;
  std::size_t lines = 0;
  std::size_t pauses = 0;
  std::string text;  // the plain bytes that the scroller shows
};

// Counts the news text as the scroller reads it: up to the first byte 26.
News ReadNews(platform::Pc& pc) {
  News news;
  bool ended = false;
  bool in_line = false;
  ReadDecrypted(pc, packdata::kNewsName, [&](std::span<const std::uint8_t> plain) {
    for (const std::uint8_t byte : plain) {
      if (ended || byte == kEndOfText) {
        ended = true;
        return;
      }
      news.text.push_back(static_cast<char>(byte));
      if (byte == '\r') {
        ++news.lines;
        in_line = false;
      } else if (byte != '\n') {
        in_line = true;
        ++news.characters;
        if (byte == kPauseByte) ++news.pauses;
      }
    }
  });
  if (in_line) ++news.lines;
  return news;
}

// The last record with `key`, as the info panel shows it.
const packdata::InfoRecord* RecordOf(const Database& database, std::string_view key) {
  const packdata::InfoRecord* last = nullptr;
  for (const packdata::InfoRecord& record : database.records) {
    if (record.Key == key) last = &record;
  }
  return last;
}

void ListFiles(const std::vector<Group>& groups, const std::optional<Database>& database,
               std::string& listing) {
  listing += "Groups and files in list order (only ZARNE is listed at start; F2 switches):\n";
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const Group& group = groups[g];
    listing += "  " + std::to_string(g + 1) + " " + group.label + " (" +
               std::string(group.pattern) + "): " + std::to_string(group.files.size()) +
               (group.files.size() == 1 ? " file\n" : " files\n");
    for (const ListedFile& file : group.files) {
      listing += "      " + Printable(file.key);
      if (!file.long_name.empty()) listing += "  " + QuotedHostName(file.long_name);
      const packdata::InfoRecord* record = database ? RecordOf(*database, file.key) : nullptr;
      if (record != nullptr) {
        listing += "  " + ArtistText(*record) + "  " + Printable(record->Description);
      }
      listing += "\n";
      if (!file.format.empty()) listing += "          " + file.format + "\n";
    }
  }
}

void CheckRecords(const std::vector<Group>& groups, const Database& database,
                  std::vector<std::string>& problems) {
  std::set<std::string> listed_keys;
  for (const Group& group : groups) {
    for (const ListedFile& file : group.files) {
      listed_keys.insert(file.key);
      if (file.is_directory) {
        problems.push_back(Quoted(file.name) + " is a directory: listed, but it can't be shown");
      }
    }
  }
  std::map<std::string, std::size_t> record_of_key;
  for (std::size_t i = 0; i < database.records.size(); ++i) {
    const std::string key = database.records[i].Key.Str();
    const std::string which = "record " + std::to_string(i + 1);
    if (listed_keys.count(key) == 0) {
      problems.push_back(which + ": the key " + Quoted(key) + " names no file of the pack");
    }
    const auto [earlier, fresh] = record_of_key.emplace(key, i);
    if (!fresh) {
      problems.push_back(which + " has the key " + Quoted(key) + " of record " +
                         std::to_string(earlier->second + 1) + "; the viewer shows the later");
    }
  }
  if (database.stray_bytes != 0) {
    problems.push_back("ZARNE.DAT ends in " + std::to_string(database.stray_bytes) +
                       " bytes that are no whole record");
  }
  for (const ListedFile& file : groups.front().files) {
    if (record_of_key.count(file.key) == 0) {
      problems.push_back(Quoted(file.name) +
                         " has no record: its artist and description "
                         "stay blank");
    }
  }
}

// Each listed file's format, SAUCE flags and conversion; what is wrong with them as
// warnings (the viewer shows them as far as they are sound).
void CheckFormats(platform::PackDrive& drive, std::vector<Group>& groups,
                  std::vector<std::string>& warnings) {
  for (Group& group : groups) {
    for (ListedFile& file : group.files) {
      const platform::PackDrive::Entry* entry = drive.Lookup(file.name);
      if (file.is_directory || entry == nullptr) continue;
      FileFormat format = CheckFileFormat(drive, *entry);
      file.format = std::move(format.line);
      warnings.insert(warnings.end(), format.warnings.begin(), format.warnings.end());
    }
  }
}

// Art as found: the pack the viewer makes of it, laid in the drive's layer as the viewer
// lays it, so that the rest of the check reads it as the viewer will.
void LayMadePack(platform::PackDrive& drive, const std::string& pack, CheckReport& report) {
  madepack::MadePack made;
  try {
    made = madepack::LayMadePack(drive, madepack::PackNameOf(pack));
  } catch (const platform::PackError& error) {
    throw ToolError(error.what());
  }
  std::size_t with_sauce = 0;
  for (const madepack::MadeFile& file : made.files) with_sauce += file.has_sauce ? 1 : 0;
  report.listing +=
      "Made pack: there is neither ZARNE.DAT nor ZARNE.TRN, so the viewer makes a pack of "
      "its own on the fly (nothing is written to the pack): " +
      std::to_string(made.files.size()) + " art files seen as *.ZAR, " +
      std::to_string(with_sauce) + " of them with a SAUCE record; the news line " +
      (made.description_file.empty() ? std::string("finds no description file")
                                     : "quotes " + QuotedHostName(made.description_file)) +
      "\n";
}

// The news line as the scroller shows it, pause bytes and all.
std::string NewsLineShown(const std::string& plain) {
  std::string line = plain;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return "  " + Printable(line) + "\n";
}

}  // namespace

CheckReport CheckPack(const std::string& pack) {
  CheckReport report;
  const std::shared_ptr<platform::PackDrive> drive = MountPack(pack);
  const bool made = madepack::IsArtAsFound(*drive);
  if (made) LayMadePack(*drive, pack, report);
  ToolMachine machine(drive);
  std::vector<Group> groups;
  machine.Run("listing the files", [&] { groups = ListGroups(machine.Pc(), *drive); });
  CheckHostNames(*drive, report.problems);
  machine.Run("listing the files", [&] { report.warnings = LeftoverFiles(machine.Pc()); });
  CheckFormats(*drive, groups, report.warnings);

  std::optional<Database> database;
  try {
    machine.Run("the viewer stops at start",
                [&] { database = ReadDatabase(machine.Pc(), packdata::kDatabaseName); });
  } catch (const ToolError& error) {
    report.problems.push_back(std::string("ZARNE.DAT: ") + error.what());
  }
  ListFiles(groups, database, report.listing);
  if (database) {
    report.listing +=
        "Info database ZARNE.DAT: " + std::to_string(database->records.size()) + " records\n";
    for (const packdata::InfoRecord& record : database->records) {
      report.listing += "  " + RecordLine(record) + "\n";
    }
    CheckRecords(groups, *database, report.problems);
  }

  try {
    News news;
    machine.Run("the viewer stops at start", [&] { news = ReadNews(machine.Pc()); });
    report.listing += "News text ZARNE.TRN: " + std::to_string(news.lines) + " lines, " +
                      std::to_string(news.characters) + " characters, " +
                      std::to_string(news.pauses) + " pause bytes\n";
    if (made) report.listing += NewsLineShown(news.text);
    if (LooksLikeUtf8(news.text)) {
      report.warnings.push_back(
          "ZARNE.TRN looks like UTF-8, which the viewer shows as code "
          "page 437 (\"\u00E9\" as \"\u251C\u2310\"); make it with "
          "zarnepack news");
    }
  } catch (const ToolError& error) {
    report.problems.push_back(std::string("ZARNE.TRN: ") + error.what());
  }
  return report;
}

}  // namespace zarnepack
