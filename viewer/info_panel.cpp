#include "viewer/info_panel.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "packdata/info_record.hpp"

namespace viewer {
namespace {

constexpr int kFieldRow = 23;
constexpr int kArtistColumn = 11;
constexpr int kDescriptionColumn = 33;
constexpr std::string_view kArtistBlank = "             ";  // 13: columns 11..23
constexpr std::string_view kDescriptionBlank =
    "                                              ";  // 46: columns 33..78
static_assert(kArtistBlank.size() == 13 && kDescriptionBlank.size() == 46);
constexpr std::string_view kDescriptionColour = "\x1B[1;33m";

// Records read by one BlockRead: the whole scan costs a few reads, not one per record.
constexpr std::size_t kRecordsPerRead = 128;
using RecordBuffer = std::array<std::uint8_t, kRecordsPerRead * packdata::kInfoRecordSize>;

// Whether the stored key (length byte, then 12 character bytes) is `key`: the same length
// and the same characters. A length byte above 12 belongs to no key of 12 characters or
// fewer, so it never matches.
bool KeyMatches(std::span<const std::uint8_t> stored, std::string_view key) {
  if (stored[0] != key.size()) return false;
  return std::equal(key.begin(), key.end(), stored.begin() + 1,
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

void WriteAt(platform::Pc& pc, int x, int y, std::string_view text) {
  pc.GotoXY(x, y);
  pc.Write(text);
}

void BlankFields(platform::Pc& pc) {
  WriteAt(pc, kDescriptionColumn, kFieldRow, kDescriptionBlank);
  WriteAt(pc, kArtistColumn, kFieldRow, kArtistBlank);
}

void ShowRecord(platform::Pc& pc, const packdata::InfoRecord& record) {
  WriteAt(pc, kDescriptionColumn, kFieldRow, kDescriptionBlank);
  std::string description(kDescriptionColour);
  description += record.Description.View();
  WriteAt(pc, kDescriptionColumn, kFieldRow, description);
  WriteAt(pc, kArtistColumn, kFieldRow, kArtistBlank);
  WriteAt(pc, kArtistColumn, kFieldRow, record.Artist.View());
}

// The key of the highlighted entry; the empty string when no entry is highlighted.
std::string_view LookedUpKey(const ViewerState& state) {
  if (state.CurrentLine < 1 || state.CurrentLine > kWindowEntries) return {};
  return state.ListWindow[static_cast<std::size_t>(state.CurrentLine - 1)].View();
}

}  // namespace

void LookupInfo(platform::Pc& pc, ViewerState& state) {
  const std::string_view key = LookedUpKey(state);
  bool no_match = true;

  state.InfoFile.Reset(platform::FileAccess::kReadOnly);
  // Only whole records are read: a shorter piece at the end of the database is no record
  // and is passed over.
  std::uint64_t records_left = state.InfoFile.SizeInBytes() / packdata::kInfoRecordSize;
  RecordBuffer buffer{};
  while (records_left > 0) {
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(records_left, kRecordsPerRead));
    const std::size_t got =
        state.InfoFile.BlockRead(std::span(buffer).first(wanted * packdata::kInfoRecordSize));
    if (got == 0) break;
    records_left -= got;
    for (std::size_t i = 0; i < got; ++i) {
      const auto stored = std::span<const std::uint8_t, packdata::kInfoRecordSize>(
          buffer.data() + i * packdata::kInfoRecordSize, packdata::kInfoRecordSize);
      // The key alone decides; the rest of the record is loaded only for a match.
      if (!KeyMatches(stored, key)) continue;
      ShowRecord(pc, packdata::InfoRecord::Load(stored));
      no_match = false;
    }
  }
  state.InfoFile.Close();

  if (no_match) BlankFields(pc);
}

}  // namespace viewer
