#include "packdata/info_record.hpp"

namespace packdata {
namespace {

constexpr std::size_t kKeyOffset = 0;
constexpr std::size_t kArtistOffset = kKeyOffset + decltype(InfoRecord::Key)::kStoredSize;
constexpr std::size_t kDescriptionOffset =
    kArtistOffset + decltype(InfoRecord::Artist)::kStoredSize;
static_assert(kDescriptionOffset + decltype(InfoRecord::Description)::kStoredSize ==
              kInfoRecordSize);

// Pads `text` with spaces, or cuts it, to exactly `width` characters.
void AppendPadded(std::string& out, std::string_view text, std::size_t width) {
  const std::string_view kept = text.substr(0, width);
  out.append(kept);
  out.append(width - kept.size(), ' ');
}

}  // namespace

StoredInfoRecord InfoRecord::Store() const {
  StoredInfoRecord stored{};
  const std::span<std::uint8_t, kInfoRecordSize> all(stored);
  Key.Store(all.subspan<kKeyOffset, decltype(Key)::kStoredSize>());
  Artist.Store(all.subspan<kArtistOffset, decltype(Artist)::kStoredSize>());
  Description.Store(all.subspan<kDescriptionOffset, decltype(Description)::kStoredSize>());
  return stored;
}

InfoRecord InfoRecord::Load(std::span<const std::uint8_t, kInfoRecordSize> stored) {
  InfoRecord record;
  record.Key = decltype(Key)::Load(stored.subspan<kKeyOffset, decltype(Key)::kStoredSize>());
  record.Artist =
      decltype(Artist)::Load(stored.subspan<kArtistOffset, decltype(Artist)::kStoredSize>());
  record.Description = decltype(Description)::Load(
      stored.subspan<kDescriptionOffset, decltype(Description)::kStoredSize>());
  return record;
}

platform::ShortString<12> FileKeyOf(std::string_view dos_name) {
  const std::size_t dot = dos_name.find('.');
  const std::string_view name_part = dos_name.substr(0, dot);
  const std::string_view extension_part =
      dot == std::string_view::npos ? std::string_view() : dos_name.substr(dot);
  std::string key;
  AppendPadded(key, name_part, 8);
  AppendPadded(key, extension_part, 5);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return platform::ShortString<12>(key);
}

}  // namespace packdata
