#include "tools/zarnepack/pack_check.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include "packdata/file_key.hpp"
#include "packdata/info_record.hpp"
#include "platform/cp437.hpp"
#include "platform/directory_search.hpp"
#include "platform/escaped_text.hpp"
#include "tools/zarnepack/crypt_io.hpp"
#include "tools/zarnepack/records.hpp"
#include "tools/zarnepack/tool_machine.hpp"
#include "viewer/group_table.hpp"

namespace zarnepack {
namespace {

constexpr std::uint8_t kPauseByte = 0xF7;
constexpr std::uint8_t kEndOfText = 26;

struct ListedFile {
  std::string name;  // as the directory search delivers it
  std::string key;   // 12 characters
  bool is_directory = false;
};

struct Group {
  std::string label;  // UTF-8
  std::string_view pattern;
  std::vector<ListedFile> files;
};

std::string Quoted(std::string_view cp437) { return "\"" + Printable(cp437) + "\""; }

std::vector<Group> ListGroups(platform::Pc& pc) {
  std::vector<Group> groups;
  for (const viewer::ArtGroup& art_group : viewer::GroupTable) {
    Group group{platform::Cp437ToUtf8(art_group.label), art_group.pattern, {}};
    platform::DirectorySearch search;
    for (bool found = search.FindFirst(pc.Dos(), art_group.pattern,
                                       platform::attribute::kAnyEntry);
         found; found = search.FindNext()) {
      const platform::FoundEntry& entry = search.Entry();
      group.files.push_back({entry.name, packdata::FileKeyOf(entry.name).Str(),
                             (entry.attributes & platform::attribute::kDirectory) != 0});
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
  return std::any_of(viewer::GroupTable.begin(), viewer::GroupTable.end(),
                     [&](const viewer::ArtGroup& group) {
                       return group.pattern.substr(1) == extension;
                     });
}

// Art files that the viewer can't see or can't tell apart, from the host's own names.
void CheckHostNames(const std::string& directory, std::vector<std::string>& problems) {
  std::map<std::string, std::vector<std::string>> host_names_of;
  std::error_code failure;
  for (const auto& entry : std::filesystem::directory_iterator(directory, failure)) {
    const std::string host_name = entry.path().filename().string();
    if (!LooksLikeArt(host_name)) continue;
    const std::optional<std::string> dos_name = platform::DosNameOf(host_name);
    if (!dos_name) {
      problems.push_back("\"" + platform::EscapedText(host_name) +
                         "\" does not fit 8.3 (up to 8 characters, a dot, up to 3): the "
                         "viewer never lists it");
      continue;
    }
    host_names_of[*dos_name].push_back(host_name);
  }
  if (failure) problems.push_back("the directory can't be read: " + failure.message());
  for (auto& [dos_name, host_names] : host_names_of) {
    if (host_names.size() < 2) continue;
    std::sort(host_names.begin(), host_names.end());
    std::string names;
    for (const std::string& name : host_names) {
      names += (names.empty() ? "\"" : ", \"") + platform::EscapedText(name) + "\"";
    }
    problems.push_back(names + " are the one DOS name " + Quoted(dos_name) +
                       ": the viewer lists each but shows only one of them");
  }
}

struct News {
  std::size_t characters = 0;
  std::size_t lines = 0;
  std::size_t pauses = 0;
};

// Counts the news text as the scroller reads it: up to the first byte 26.
News ReadNews(platform::Pc& pc) {
  News news;
  bool ended = false;
  bool in_line = false;
  ReadDecrypted(pc, "ZARNE.TRN", [&](std::span<const std::uint8_t> plain) {
    for (const std::uint8_t byte : plain) {
      if (ended || byte == kEndOfText) {
        ended = true;
        return;
      }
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
      const packdata::InfoRecord* record = database ? RecordOf(*database, file.key) : nullptr;
      if (record != nullptr) {
        listing += "  " + ArtistText(*record) + "  " + Printable(record->Description);
      }
      listing += "\n";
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
      problems.push_back(Quoted(file.name) + " has no record: its artist and description "
                         "stay blank");
    }
  }
}

}  // namespace

CheckReport CheckPack(const std::string& directory) {
  CheckReport report;
  ToolMachine machine(directory);
  std::vector<Group> groups;
  machine.Run("listing the files", [&] { groups = ListGroups(machine.Pc()); });
  CheckHostNames(directory, report.problems);

  std::optional<Database> database;
  try {
    machine.Run("the viewer stops at start", [&] {
      database = ReadDatabase(machine.Pc(), "ZARNE.DAT");
    });
  } catch (const ToolError& error) {
    report.problems.push_back(std::string("ZARNE.DAT: ") + error.what());
  }
  ListFiles(groups, database, report.listing);
  if (database) {
    report.listing += "Info database ZARNE.DAT: " + std::to_string(database->records.size()) +
                      " records\n";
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
  } catch (const ToolError& error) {
    report.problems.push_back(std::string("ZARNE.TRN: ") + error.what());
  }
  return report;
}

}  // namespace zarnepack
