#include "packdata/info_record.hpp"

namespace packdata {
namespace {

constexpr std::size_t kKeyOffset = 0;
constexpr std::size_t kArtistOffset = kKeyOffset + decltype(InfoRecord::Key)::kStoredSize;
constexpr std::size_t kDescriptionOffset =
    kArtistOffset + decltype(InfoRecord::Artist)::kStoredSize;
static_assert(kDescriptionOffset + decltype(InfoRecord::Description)::kStoredSize ==
              kInfoRecordSize);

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

}  // namespace packdata
