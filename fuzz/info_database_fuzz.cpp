// The info panel's lookup over any database bytes. The screen it leaves must be the one
// that the lookup's steps give for the records read here on their own: every whole record
// whose key has the looked-up key's length and characters is shown in turn, so the last
// match stays; with none, both fields are blanked. A short piece at the end is no record.
// A missing database is a run-time error, and the database file is closed after a lookup.
//
// Input: a flags byte (bit 0: no database at all; bit 1: the key is taken from a record;
// bits 2-3: how often the records are repeated, so that the database spans several
// reads), the highlighted line, a key or the number of the record to take it from, then
// the database's bytes.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.hpp"
#include "platform/pc.hpp"
#include "viewer/info_panel.hpp"
#include "viewer/viewer_state.hpp"

namespace {

constexpr std::size_t kRecordSize = 131;
constexpr std::size_t kArtistAt = 13;
constexpr std::size_t kDescriptionAt = 84;
constexpr std::array<int, 4> kRepeats = {1, 2, 9, 33};

const fuzz::ScratchDir& Scratch() {
  static const fuzz::ScratchDir dir("zarne-fuzz-info");
  return dir;
}

// A stored string of at most `capacity` characters at `at`: its length byte, then the
// characters; a length above the capacity counts as the capacity.
std::string_view StoredString(std::string_view record, std::size_t at, std::size_t capacity) {
  const std::size_t length = std::min<std::size_t>(static_cast<std::uint8_t>(record[at]), capacity);
  return record.substr(at + 1, length);
}

// What the lookup's steps write for `database` and `key`, on a fresh machine.
void ShowExpected(platform::Pc& pc, std::string_view database, std::string_view key) {
  const std::string artist_blank(13, ' ');
  const std::string description_blank(46, ' ');
  bool matched = false;
  for (std::size_t at = 0; at + kRecordSize <= database.size(); at += kRecordSize) {
    const std::string_view record = database.substr(at, kRecordSize);
    if (static_cast<std::uint8_t>(record[0]) != key.size() || record.substr(1, key.size()) != key) {
      continue;
    }
    matched = true;
    pc.GotoXY(33, 23);
    pc.Write(description_blank);
    pc.GotoXY(33, 23);
    pc.Write("\x1B[1;33m" + std::string(StoredString(record, kDescriptionAt, 46)));
    pc.GotoXY(11, 23);
    pc.Write(artist_blank);
    pc.GotoXY(11, 23);
    pc.Write(StoredString(record, kArtistAt, 70));
  }
  if (matched) return;
  pc.GotoXY(33, 23);
  pc.Write(description_blank);
  pc.GotoXY(11, 23);
  pc.Write(artist_blank);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const std::uint8_t flags = input.Byte();
  const auto current_line = static_cast<std::int16_t>(input.Byte() % 16 - 1);  // -1..14
  const std::uint8_t key_choice = input.Byte();
  const std::string_view own_key = fuzz::AsText(input.Bytes(key_choice % 14));
  const std::string_view records = fuzz::AsText(input.Rest());
  std::string database;
  for (int i = 0; i < kRepeats[(flags >> 2) & 3]; ++i) database += records;

  // The key of the highlighted line: one of a record's keys (as the window holds it, at
  // most 12 characters), or one from the input.
  std::string key(own_key);
  const std::size_t record_count = database.size() / kRecordSize;
  if ((flags & 2) != 0 && record_count > 0) {
    const std::size_t at = key_choice % record_count * kRecordSize;
    const std::string_view record = std::string_view(database).substr(at);
    key = std::string(StoredString(record, 0, 12));
  }

  const fuzz::ScratchDir& dir = Scratch();
  dir.Fresh();
  const bool missing = (flags & 1) != 0;
  if (!missing) fuzz::PutFile(dir.Path() / "ZARNE.TMP", database);

  fuzz::QuietHost host;
  platform::Pc pc(host, dir.Str());
  viewer::ViewerState state;
  state.InfoFile.Assign(pc.Dos(), "ZARNE.TMP");
  state.CurrentLine = current_line;
  for (auto& entry : state.ListWindow) entry = "OTHER   .ZAR";
  // The window keeps at most 12 characters; no line highlighted looks up the empty key.
  std::string looked_up;
  if (current_line >= 1 && current_line <= viewer::kWindowEntries) {
    auto& entry = state.ListWindow[static_cast<std::size_t>(current_line - 1)];
    entry = key;
    looked_up = entry.Str();
  }
  const int exit_code = platform::RunProgram(pc, [&] { viewer::LookupInfo(pc, state); });
  if (missing) {
    FUZZ_CHECK(exit_code == platform::kExitRunTimeError);
    return 0;
  }
  FUZZ_CHECK(exit_code == 0);
  FUZZ_CHECK(!state.InfoFile.IsOpen());

  fuzz::QuietHost expected_host;
  platform::Pc expected(expected_host, dir.Str());
  ShowExpected(expected, database, looked_up);
  FUZZ_CHECK(pc.Screen().Bytes() == expected.Screen().Bytes());
  FUZZ_CHECK(pc.Console().Cursor() == expected.Console().Cursor());
  FUZZ_CHECK(pc.Console().CurrentAttribute() == expected.Console().CurrentAttribute());
  FUZZ_CHECK(fuzz::GetFile(dir.Path() / "ZARNE.TMP") == database);
  return 0;
}
