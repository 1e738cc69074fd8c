#include "madepack/made_pack.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <numeric>
#include <optional>
#include <random>
#include <unordered_map>

#include "artformats/art_file_kinds.hpp"
#include "artformats/sauce_record.hpp"
#include "madepack/console_content.hpp"
#include "madepack/news_line.hpp"
#include "madepack/panel_texts.hpp"
#include "packdata/crypt_file.hpp"
#include "packdata/file_key.hpp"
#include "packdata/pack_files.hpp"
#include "platform/cp437.hpp"
#include "platform/directory_search.hpp"
#include "platform/short_names.hpp"

namespace madepack {
namespace {

constexpr std::string_view kHouseExtension = ".ZAR";

bool IsHouseArt(std::string_view name) {
  const std::string_view extension = artformats::ExtensionOf(name);
  return extension.size() == 3 && (extension[0] == 'Z' || extension[0] == 'z') &&
         (extension[1] == 'A' || extension[1] == 'a') &&
         (extension[2] == 'R' || extension[2] == 'r');
}

// The drive's art files seen under their *.ZAR names, in the drive's order. The names are
// given in the sorted order of the files' own names, *.ZAR files first, so that the same
// files are always seen under the same names, and a file already named *.ZAR keeps its name.
std::vector<platform::DriveAlias> ArtAliases(platform::PackDrive& drive) {
  const std::vector<platform::DriveEntry>& entries = drive.Entries();
  std::vector<std::size_t> art;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const bool folder = (entries[i].attributes & platform::attribute::kDirectory) != 0;
    if (!folder && artformats::IsArtFileName(entries[i].host_name)) art.push_back(i);
  }
  std::vector<std::size_t> order = art;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const bool a_house = IsHouseArt(entries[a].host_name);
    const bool b_house = IsHouseArt(entries[b].host_name);
    if (a_house != b_house) return a_house;
    return entries[a].host_name < entries[b].host_name;
  });
  std::vector<std::string> alias_names;
  for (const std::size_t i : order) {
    const std::string& name = entries[i].host_name;
    const std::size_t extension = artformats::ExtensionOf(name).size();
    alias_names.push_back(name.substr(0, name.size() - extension - 1) +
                          std::string(kHouseExtension));
  }
  const std::vector<std::optional<std::string>> dos_names = platform::DosNamesOf(alias_names);
  std::unordered_map<std::size_t, std::string> alias_of;
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (dos_names[k]) alias_of.emplace(order[k], *dos_names[k]);
  }
  std::vector<platform::DriveAlias> aliases;
  for (const std::size_t i : art) {
    const auto found = alias_of.find(i);
    if (found != alias_of.end()) aliases.push_back({i, found->second, {}});
  }
  return aliases;
}

// A fresh table for the encrypted layout: a permutation of the byte values.
std::array<std::uint8_t, 256> FreshTable() {
  std::array<std::uint8_t, 256> table{};
  std::iota(table.begin(), table.end(), std::uint8_t{0});
  std::mt19937 random(std::random_device{}());
  std::shuffle(table.begin(), table.end(), random);
  return table;
}

void WriteEncrypted(platform::PackDrive& drive, std::string_view name,
                    std::span<const std::uint8_t> plain) {
  drive.WriteLayerFile(name, packdata::EncryptedLayout(plain, FreshTable()));
}

MadeFile FileOf(const platform::DriveEntry& entry, const artformats::SauceRecord* sauce) {
  MadeFile file;
  file.dos_name = entry.dos_name;
  file.long_name = entry.host_name;
  file.record.Key = packdata::FileKeyOf(entry.dos_name);
  std::string description;
  if (sauce != nullptr) {
    file.has_sauce = true;
    file.record.Artist = ArtistOfSauce(*sauce, kArtistPanelWidth);
    description = DescriptionOfSauce(*sauce);
  }
  if (description.empty()) {
    description = PanelText(platform::Utf8ToCp437(entry.host_name).value_or(""), kDescriptionWidth);
  }
  file.record.Description = description;
  return file;
}

}  // namespace

bool IsArtAsFound(platform::PackDrive& drive) {
  return drive.Lookup(packdata::kDatabaseName) == nullptr &&
         drive.Lookup(packdata::kNewsName) == nullptr;
}

MadePack LayMadePack(platform::PackDrive& drive, std::string_view pack_name) {
  MadePack pack;
  pack.notes = std::make_shared<ConversionNotes>();
  drive.SeeOnly(ArtAliases(drive));
  // SAUCE sits in a file's last 128 bytes: that is all that is read of each.
  std::unordered_map<std::string, artformats::SauceRecord> sauce_of;
  drive.ReadTails(artformats::kSauceRecordSize,
                  [&](const platform::DriveEntry& entry, std::span<const std::uint8_t> tail) {
                    artformats::SauceRecord sauce = artformats::ReadSauce(tail);
                    if (sauce.state == artformats::SauceState::kFound) {
                      sauce_of.emplace(entry.dos_name, std::move(sauce));
                    }
                  });
  // Every file seen is art: one in a scene format the console can't draw is converted when
  // it is opened.
  ConvertArtAtOpen(
      drive, [](const platform::DriveEntry&) { return true; }, pack.notes);
  std::vector<std::uint8_t> database;
  for (const platform::DriveEntry& entry : drive.Entries()) {
    const auto sauce = sauce_of.find(entry.dos_name);
    pack.files.push_back(FileOf(entry, sauce == sauce_of.end() ? nullptr : &sauce->second));
    const packdata::StoredInfoRecord stored = pack.files.back().record.Store();
    database.insert(database.end(), stored.begin(), stored.end());
  }
  PackNews news = NewsOfDrive(drive, pack_name, pack.files.size());
  pack.news = std::move(news.text);
  pack.description_file = std::move(news.description_file);
  WriteEncrypted(drive, packdata::kDatabaseName, database);
  WriteEncrypted(
      drive, packdata::kNewsName,
      std::span(reinterpret_cast<const std::uint8_t*>(pack.news.data()), pack.news.size()));
  return pack;
}

PackNews NewsOfDrive(platform::PackDrive& drive, std::string_view pack_name, std::size_t pieces) {
  const std::vector<platform::DriveEntry>& entries = drive.Entries();
  std::vector<std::string> names;
  for (const platform::DriveEntry& entry : entries) {
    const bool folder = (entry.attributes & platform::attribute::kDirectory) != 0;
    names.push_back(folder ? std::string() : entry.host_name);
  }
  PackNews news;
  std::string description;
  if (const std::optional<std::size_t> place = DescriptionFileOf(names)) {
    news.description_file = names[*place];
    description = DescriptionLine(drive.ReadHead(entries[*place], kDescriptionReadSize));
  }
  news.text = MadePackNews(pack_name, pieces, description);
  return news;
}

std::string PackNameOf(const std::string& path) {
  std::error_code failure;
  std::filesystem::path whole = std::filesystem::absolute(path, failure);
  if (failure) whole = path;
  whole = whole.lexically_normal();
  if (!whole.has_filename()) whole = whole.parent_path();
  const std::string name = whole.filename().string();
  return name.empty() ? path : name;
}

}  // namespace madepack
