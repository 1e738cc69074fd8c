#include "tools/zarnepack/sauce_records.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "artformats/sauce_record.hpp"
#include "madepack/panel_texts.hpp"
#include "packdata/file_key.hpp"
#include "packdata/group_table.hpp"
#include "platform/directory_search.hpp"
#include "platform/dos_file.hpp"
#include "platform/program_end.hpp"
#include "tools/zarnepack/tool_machine.hpp"

namespace zarnepack {
namespace {

using artformats::kSauceTailSize;
using artformats::SauceRecord;
using artformats::SauceState;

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

// One file's record from its SAUCE, or the warnings that tell why it gets none.
void FillFrom(platform::Pc& pc, const platform::FoundEntry& entry, std::size_t artist_width,
              SauceFill& fill) {
  const std::string shown = "'" + Printable(entry.name) + "'";
  SauceRecord sauce;
  try {
    sauce = artformats::ReadSauce(FileEnd(pc.Dos(), entry.name));
  } catch (const platform::RunTimeError& error) {
    fill.warnings.push_back(shown + " can't be read for its SAUCE record (" +
                            platform::DescribeRunTimeError(error.number) + ")");
    return;
  }
  if (sauce.state == SauceState::kCut) {
    fill.warnings.push_back(shown + " ends in a SAUCE record that is cut short; skipped");
    return;
  }
  if (sauce.state == SauceState::kNone) return;
  if (sauce.comments_missing) {
    fill.warnings.push_back(shown +
                            ": its SAUCE record counts comment lines that aren't "
                            "there; comments skipped");
  }
  if (sauce.cleaned) {
    fill.warnings.push_back(shown +
                            ": its SAUCE record holds control bytes or escape "
                            "sequences; left out");
  }
  packdata::InfoRecord record;
  record.Key = packdata::FileKeyOf(entry.name);
  record.Artist = madepack::ArtistOfSauce(sauce, artist_width);
  record.Description = madepack::DescriptionOfSauce(sauce);
  if (record.Artist.View().empty() && record.Description.View().empty()) {
    fill.warnings.push_back(shown + ": its SAUCE record names no author and no title");
    return;
  }
  fill.records.push_back(record);
}

}  // namespace

SauceFill RecordsFromSauce(platform::Pc& pc, const std::vector<std::string>& keys_given,
                           std::size_t artist_width) {
  SauceFill fill;
  for (const packdata::ArtGroup& group : packdata::GroupTable) {
    platform::DirectorySearch search;
    for (bool found = search.FindFirst(pc.Dos(), group.pattern, platform::attribute::kAnyEntry);
         found; found = search.FindNext()) {
      const platform::FoundEntry entry = search.Entry();
      const std::string key = packdata::FileKeyOf(entry.name).Str();
      if (std::find(keys_given.begin(), keys_given.end(), key) != keys_given.end()) continue;
      if ((entry.attributes & platform::attribute::kDirectory) != 0) continue;
      FillFrom(pc, entry, artist_width, fill);
    }
  }
  return fill;
}

}  // namespace zarnepack
