#include "tools/zarnepack/sauce_records.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "packdata/artist_names.hpp"
#include "packdata/file_key.hpp"
#include "platform/directory_search.hpp"
#include "platform/dos_file.hpp"
#include "platform/program_end.hpp"
#include "tools/zarnepack/sauce_record.hpp"
#include "tools/zarnepack/tool_machine.hpp"

namespace zarnepack {
namespace {

constexpr std::size_t kMaxDescription = decltype(packdata::InfoRecord::Description)::kCapacity;
constexpr std::size_t kReadSize = 4096;

// The file's last kSauceTailSize bytes (all of it when shorter), read front to back in
// bounded memory.
std::vector<std::uint8_t> FileEnd(platform::DosDirectory& dos, std::string_view name) {
  platform::DosFile file;
  file.Open(dos, name, platform::FileAccess::kReadOnly);
  std::vector<std::uint8_t> tail;
  std::array<std::uint8_t, kReadSize> block{};
  for (;;) {
    const std::size_t count = file.Read(block);
    tail.insert(tail.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(count));
    if (tail.size() > 2 * kSauceTailSize) {
      tail.erase(tail.begin(), tail.end() - static_cast<std::ptrdiff_t>(kSauceTailSize));
    }
    if (count < block.size()) break;
  }
  file.Close();
  return tail;
}

// The author as the artist field: a built-in artist's name in its colours, as build
// stores it from a source list, else as it stands.
std::string ArtistOf(const SauceRecord& sauce) {
  for (int number = 1; number <= packdata::kArtistCount; ++number) {
    if (sauce.author == packdata::ArtistPlainName(number)) {
      return std::string(packdata::ArtistName(number));
    }
  }
  return sauce.author;
}

std::string DescriptionOf(const SauceRecord& sauce) {
  std::string description = sauce.title;
  if (description.empty() && !sauce.comments.empty()) description = sauce.comments.front();
  if (description.size() > kMaxDescription) {
    description.resize(kMaxDescription);
    description.erase(description.find_last_not_of(' ') + 1);
  }
  return description;
}

}  // namespace

SauceFill RecordsFromSauce(platform::Pc& pc, const std::vector<std::string>& keys_given) {
  SauceFill fill;
  platform::DirectorySearch search;
  for (bool found = search.FindFirst(pc.Dos(), "*.ZAR", platform::attribute::kAnyEntry); found;
       found = search.FindNext()) {
    const platform::FoundEntry entry = search.Entry();
    const std::string key = packdata::FileKeyOf(entry.name).Str();
    if (std::find(keys_given.begin(), keys_given.end(), key) != keys_given.end()) continue;
    if ((entry.attributes & platform::attribute::kDirectory) != 0) continue;
    const std::string shown = "'" + Printable(entry.name) + "'";
    SauceRecord sauce;
    try {
      const std::vector<std::uint8_t> tail = FileEnd(pc.Dos(), entry.name);
      sauce = ReadSauce(tail);
    } catch (const platform::RunTimeError& error) {
      fill.warnings.push_back(shown + " can't be read for its SAUCE record (" +
                              platform::DescribeRunTimeError(error.number) + ")");
      continue;
    }
    if (sauce.state == SauceState::kCut) {
      fill.warnings.push_back(shown + " ends in a SAUCE record that is cut short; skipped");
      continue;
    }
    if (sauce.state == SauceState::kNone) continue;
    if (sauce.comments_missing) {
      fill.warnings.push_back(shown + ": its SAUCE record counts comment lines that aren't "
                              "there; comments skipped");
    }
    if (sauce.cleaned) {
      fill.warnings.push_back(shown + ": its SAUCE record holds control bytes or escape "
                              "sequences; left out");
    }
    packdata::InfoRecord record;
    record.Key = packdata::FileKeyOf(entry.name);
    record.Artist = ArtistOf(sauce);
    record.Description = DescriptionOf(sauce);
    if (sauce.author.empty() && record.Description.View().empty()) {
      fill.warnings.push_back(shown + ": its SAUCE record names no author and no title");
      continue;
    }
    fill.records.push_back(record);
  }
  return fill;
}

}  // namespace zarnepack
