// The pack drive's reading of outside names and archives. Names: a list of host names
// through the short-name maker; every name seen is a valid 8.3 name, no two are the same
// in any case, a name that fits 8.3 keeps its own form unless an earlier one took it, and
// the names given do not depend on the order of the list. Archives: any bytes as an
// archive file: it mounts or is refused with a reason; the entries have distinct 8.3
// names; opening each gives its bytes, a run-time error, or the drive's end with its
// reason; the private layer is gone after every run and nothing else is made (but the
// user's directory of layers, empty).
//
// Input: a flags byte (bit 0: an archive instead of a list of names), then the names
// separated by byte 10, or the archive's bytes.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "platform/cp437.hpp"
#include "platform/directory_search.hpp"
#include "platform/dos_directory.hpp"
#include "platform/dos_file.hpp"
#include "platform/pack_drive.hpp"
#include "platform/short_names.hpp"

namespace {

constexpr std::size_t kMostOpened = 8;

const fuzz::ScratchDir& Scratch() {
  static const fuzz::ScratchDir dir("zarne-fuzz-pack");
  return dir;
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

void CheckNames(std::string_view text) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at <= text.size() && names.size() < 512;) {
    const std::size_t cut = std::min(text.find('\n', at), text.size());
    names.emplace_back(text.substr(at, cut - at));
    at = cut + 1;
  }
  const auto seen = platform::DosNamesOf(names);
  FUZZ_CHECK(seen.size() == names.size());
  std::set<std::string> distinct;
  std::map<std::string, std::string> of_name;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!seen[i]) continue;
    FUZZ_CHECK(platform::MatchesDosPattern("*.*", *seen[i]));
    FUZZ_CHECK(Upper(*seen[i]) == *seen[i]);
    const auto fits = platform::DosNameOf(names[i]);
    if (fits && *fits != *seen[i]) FUZZ_CHECK(seen[i]->find('~') != std::string::npos);
    // The same host name twice in the list may share nothing but stays distinct.
    if (!of_name.emplace(names[i], *seen[i]).second) continue;
    FUZZ_CHECK(distinct.insert(*seen[i]).second);
  }
  // The order of the list does not matter (for a list without repeated names).
  if (of_name.size() == names.size()) {
    std::vector<std::string> reversed(names.rbegin(), names.rend());
    const auto again = platform::DosNamesOf(reversed);
    for (std::size_t i = 0; i < reversed.size(); ++i) {
      const auto original = of_name.find(reversed[i]);
      FUZZ_CHECK(again[i].has_value() == (original != of_name.end()));
      if (again[i]) FUZZ_CHECK(*again[i] == original->second);
    }
  }
}

void CheckArchive(std::string_view bytes) {
  const std::filesystem::path file = Scratch().Path() / "pack.bin";
  fuzz::PutFile(file, bytes);
  std::shared_ptr<platform::PackDrive> drive;
  try {
    drive = std::make_shared<platform::PackDrive>(file.string());
  } catch (const platform::PackError& error) {
    FUZZ_CHECK(std::string(error.what()).find(file.string()) != std::string::npos);
    return;
  }
  FUZZ_CHECK(drive->IsArchive());
  const platform::DosDirectory dir(drive);
  std::set<std::string> distinct;
  std::vector<std::string> files;
  for (const platform::PackDrive::Entry& entry : drive->Entries()) {
    FUZZ_CHECK(platform::MatchesDosPattern("*.*", entry.dos_name));
    FUZZ_CHECK(distinct.insert(entry.dos_name).second);
    if ((entry.attributes & platform::attribute::kDirectory) == 0) files.push_back(entry.dos_name);
  }
  for (std::size_t i = 0; i < files.size() && i < kMostOpened; ++i) {
    try {
      platform::DosFile opened;
      opened.Open(dir, files[i], platform::FileAccess::kReadOnly);
      FUZZ_CHECK(opened.Size() <= platform::PackDrive::kEntryLimit);
    } catch (const platform::RunTimeError&) {
    } catch (const platform::ProgramEnd& end) {
      FUZZ_CHECK(end.exit_code == platform::kExitPackFailure);
      FUZZ_CHECK(!drive->Failure().empty());
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const std::uint8_t flags = input.Byte();
  const std::string_view rest = fuzz::AsText(input.Rest());
  if ((flags & 1) == 0) {
    CheckNames(rest);
    return 0;
  }
  const fuzz::ScratchDir& scratch = Scratch();
  scratch.Fresh();
  const std::filesystem::path layers = scratch.Path() / "layers";
  std::filesystem::create_directory(layers);
  std::filesystem::permissions(layers, std::filesystem::perms::owner_all);
  ::setenv("TMPDIR", layers.c_str(), 1);
  ::unsetenv("XDG_RUNTIME_DIR");
  CheckArchive(rest);
  // Left: at most the user's directory of layers, which is kept, empty.
  for (const auto& entry : std::filesystem::directory_iterator(layers)) {
    FUZZ_CHECK(entry.is_directory() && !entry.is_symlink() && std::filesystem::is_empty(entry));
  }
  return 0;
}
