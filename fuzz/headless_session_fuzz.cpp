// A whole viewer session on a fuzzed pack, headless, on the virtual clock. The input
// becomes an art file or two, the news text and the info database (sealed with the data
// files' cipher, so that the viewer decrypts them, or left raw so that its stops are met),
// and a key script, always ended by keys that leave every screen, so that the session
// ends. A trap can stand in the place of a temporary file: a link to a file outside the
// pack. After each session: the art and data files are as written, nothing outside the
// pack changed, the exit code is one the pack allows, a normal end took the temporary
// files away, and the dumps are whole.
//
// Input: a flags byte, a time-of-day word, two art file names, the number of further art
// files (and in its top bits the art's repeat) and their mix of groups, the script's
// length and tokens, then the art file, the news text and the database, each after its
// length word (the database takes the rest).

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "hosts/headless/headless_host.hpp"
#include "hosts/headless/scripted_host.hpp"
#include "packdata/crypt_file.hpp"
#include "platform/pc.hpp"
#include "tests/support/screen_dumps.hpp"
#include "viewer/program.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kListFile = "ZARNE000.\u252Cmp";  // the byte 0xC2 as UTF-8
constexpr std::array<std::string_view, 3> kTemporaryFiles = {"ZARNE.TMP", "ZARNE2.TMP", kListFile};
constexpr std::string_view kOutsideText = "outside the pack";
// The script's longest run of fuzzed tokens; the closing keys come on top.
constexpr std::size_t kMaxTokens = 48;
// Space ends a pause, Enter the prompt behind a shown file, Esc the dialog, the display
// and the browser, in whichever of them the session stands.
constexpr std::string_view kClosingKeys = " space enter esc space enter esc esc esc esc";

enum Flag : std::uint8_t {
  kRawDatabase = 0x01,  // ZARNE.DAT as the bytes stand, not sealed
  kRawNews = 0x02,
  kTrap = 0x04,  // a link in the place of a temporary file (bits 4-5 say which)
  kSecondArt = 0x08,
  // The news text as it stands, even when it shows nothing: then each pass of a key loop
  // reopens it without a wait, as fast as the machine goes, one pass a keyboard poll
  // (10 us). The passes between two keys are all alike, so the keys come 1 ms apart and
  // the waits are counted in ms instead of 50 ms: a hundredth of the passes.
  kBareNews = 0x40,
  kCrowd = 0x80,  // up to 63 more art files, so that the list scrolls past its window
};
constexpr std::size_t kMaxTokensBareNews = 16;
constexpr std::uint64_t kBareTypingGapMicros = 1000;

constexpr std::array<std::string_view, 10> kExtensions = {"ZAR", "ACD", "ICE", "IMA", "NEM",
                                                          "MAX", "BAD", "TRI", "EVI", "ANS"};
constexpr std::string_view kNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-~!#$%&'()@^{}";

constexpr std::array<std::string_view, 18> kTokens = {
    "up",        "down", "left",  "right",  "f1",      "f2",   "enter", "esc",        "space",
    "backspace", "tab",  "alt-d", "key:80", "key:112", "pgup", "pgdn",  "shift-home", "shift-end"};

// The fixed places: the process's working directory, the pack and a folder beside it.
struct Places {
  fuzz::ScratchDir root{"zarne-fuzz-session"};
  fs::path pack = root.Path() / "pack";
  fs::path outside = root.Path() / "outside";
  fs::path work = root.Path() / "work";
  fs::path kept = outside / "KEPT.TXT";
  Places() {
    fs::create_directory(pack);
    fs::create_directory(outside);
    fs::create_directory(work);
    fuzz::PutFile(kept, kOutsideText);
  }
};

const Places& Scratch() {
  static const Places places;
  return places;
}

std::string ArtName(fuzz::Input& input) {
  const std::uint8_t shape = input.Byte();
  std::string name;
  // The low nibble: the length, 1..10 (9 and 10 characters do not fit 8.3).
  for (int i = 0; i < 1 + (shape & 0x0F) % 10; ++i) {
    name += kNameCharacters[input.Byte() % kNameCharacters.size()];
  }
  // The high nibble: the group's extension, upper case for 0..9, lower for 10..15.
  std::string extension(kExtensions[(shape >> 4) % kExtensions.size()]);
  if ((shape >> 4) >= kExtensions.size()) {
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return static_cast<char>(c - 'A' + 'a'); });
  }
  return name + "." + extension;
}

// The fuzzed tokens, then the closing keys.
std::string KeyScript(fuzz::Input& input, std::size_t max_tokens, int wait_step_ms) {
  std::string script;
  const std::size_t count = input.Byte() % (kMaxTokens + 1) % (max_tokens + 1);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t choice = input.Byte();
    if (choice < 224) {
      script += kTokens[choice % kTokens.size()];
    } else if (choice < 240) {
      script += "wait:" + std::to_string((choice - 224) * wait_step_ms);
    } else if (choice < 248) {
      script += "key:" + std::to_string(input.Byte());
    } else if (choice < 254) {
      script += "snap";
    } else {
      script += "ctrl-break";
    }
    script += ' ';
  }
  return script + std::string(kClosingKeys);
}

// The data file `name` of the pack: `plain` sealed with the cipher, or as it stands.
void PutDataFile(platform::Pc& sealer, const fs::path& pack, std::string_view name,
                 std::string_view plain, bool raw) {
  if (raw) {
    fuzz::PutFile(pack / name, plain);
    return;
  }
  fuzz::PutFile(pack / "PLAIN.TXT", plain);
  const int exit_code =
      platform::RunProgram(sealer, [&] { packdata::EncryptFile(sealer, "PLAIN.TXT", name); });
  FUZZ_CHECK(exit_code == 0);
  fs::remove(pack / "PLAIN.TXT");
}

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

// Whether the dumps are whole dumps, each as the dump reader takes it.
bool WholeDumps(std::string_view dumps) {
  try {
    test_support::ParseDumps(dumps);
    return true;
  } catch (const test_support::DumpError&) {
    return false;
  }
}

// The working directory of the process, changed for one session.
class InDirectory {
 public:
  explicit InDirectory(const fs::path& dir) : previous_(fs::current_path()) {
    fs::current_path(dir);
  }
  ~InDirectory() { fs::current_path(previous_); }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  fs::path previous_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const std::uint8_t flags = input.Byte();
  const std::uint64_t time_of_day = input.Word() * 1'318'999ull;
  const std::string art_name = ArtName(input);
  const std::string second_name = ArtName(input);
  const std::uint8_t crowd = input.Byte();
  const std::uint8_t crowd_mix = input.Byte();
  const bool bare_news = (flags & kBareNews) != 0;
  const std::string script =
      bare_news ? KeyScript(input, kMaxTokensBareNews, 1) : KeyScript(input, kMaxTokens, 50);
  // The art repeated 1, 4, 16 or 64 times (the crowd byte's top bits), so that a line
  // without an end can run past the display's 4096-byte pieces.
  std::string art;
  const std::string_view art_piece = fuzz::AsText(input.Sized());
  for (int i = 0; i < 1 << (2 * (crowd >> 6)); ++i) art += art_piece;
  // A byte that shows, so that each round of the text waits at least once.
  std::string news = bare_news || (flags & kRawNews) != 0 ? "" : "*";
  news += fuzz::AsText(input.Sized());
  const std::string_view database = fuzz::AsText(input.Rest());

  const Places& places = Scratch();
  for (const auto& entry : fs::directory_iterator(places.pack)) fs::remove_all(entry.path());

  // The pack.
  const std::string_view art_view(art);
  std::map<std::string, std::string_view> art_files = {{art_name, art_view}};
  if ((flags & kSecondArt) != 0) {
    art_files.emplace(second_name, art_view.substr(art_view.size() / 2));
  }
  for (int k = 0; (flags & kCrowd) != 0 && k < crowd % 64; ++k) {
    // Mostly the house group, the others mixed in as `crowd_mix` says.
    const auto group =
        static_cast<std::size_t>((k + crowd_mix) % 3 != 0 ? 0 : (k + crowd_mix) % 10);
    const std::string name = "P" + std::to_string(k) + "." + std::string(kExtensions[group]);
    art_files.emplace(name, art_view.substr(0, static_cast<std::size_t>(k % 8) * 16));
  }
  for (const auto& [name, bytes] : art_files) fuzz::PutFile(places.pack / name, bytes);
  {
    fuzz::QuietHost host(time_of_day);
    platform::Pc sealer(host, places.pack.string());
    PutDataFile(sealer, places.pack, "ZARNE.DAT", database, (flags & kRawDatabase) != 0);
    PutDataFile(sealer, places.pack, "ZARNE.TRN", news, (flags & kRawNews) != 0);
  }
  const std::string stored_database = fuzz::GetFile(places.pack / "ZARNE.DAT");
  const std::string stored_news = fuzz::GetFile(places.pack / "ZARNE.TRN");
  const bool trapped = (flags & kTrap) != 0;
  if (trapped) {
    fs::create_symlink(places.kept, places.pack / kTemporaryFiles[(flags >> 4) % 3]);
  }
  const std::set<std::string> planted = Names(places.pack);

  headless::SessionResult result;
  {
    InDirectory in_work(places.work);
    result = headless::RunSession(
        script, places.pack.string(), [](platform::Pc& pc) { viewer::ProgramMain(pc, {}); },
        bare_news ? kBareTypingGapMicros : headless::kTypingGapMicros);
  }

  // ZARNE_FUZZ_SHOW=1 tells what a session was, for reading a finding.
  if (std::getenv("ZARNE_FUZZ_SHOW") != nullptr) {
    std::fprintf(stderr,
                 "art %s (%zu bytes), news %zu bytes, database %zu bytes, flags %02x\n"
                 "keys: %s\nexit %d at %llu ms %s\n",
                 art_name.c_str(), art.size(), news.size(), database.size(), flags, script.c_str(),
                 result.exit_code, static_cast<unsigned long long>(result.end_ms),
                 result.error.c_str());
  }

  // Nothing outside the pack changed, and the pack's own files are as they were written.
  FUZZ_CHECK(Names(places.root.Path()) == (std::set<std::string>{"pack", "outside", "work"}));
  FUZZ_CHECK(Names(places.outside) == std::set<std::string>{"KEPT.TXT"});
  FUZZ_CHECK(fuzz::GetFile(places.kept) == kOutsideText);
  FUZZ_CHECK(fs::is_empty(places.work));
  for (const auto& [name, bytes] : art_files) {
    FUZZ_CHECK(fuzz::GetFile(places.pack / name) == bytes);
  }
  FUZZ_CHECK(fuzz::GetFile(places.pack / "ZARNE.DAT") == stored_database);
  FUZZ_CHECK(fuzz::GetFile(places.pack / "ZARNE.TRN") == stored_news);
  if (trapped) {
    FUZZ_CHECK(fs::is_symlink(places.pack / kTemporaryFiles[(flags >> 4) % 3]));
  }

  // The ways a session may end on this pack.
  const bool raw = (flags & (kRawDatabase | kRawNews)) != 0;
  const bool broken = script.find("ctrl-break") != std::string::npos;
  switch (result.exit_code) {
    case platform::kExitNormal: {
      FUZZ_CHECK(!trapped);
      // The temporary files are gone: the pack holds what was put there.
      FUZZ_CHECK(Names(places.pack) == planted);
      break;
    }
    case 1:
    case 2:
      FUZZ_CHECK(raw);
      break;
    case platform::kExitRunTimeError:
      FUZZ_CHECK(trapped);
      break;
    case platform::kExitCtrlBreak:
      FUZZ_CHECK(broken);
      break;
    default:
      FUZZ_CHECK(false && "an exit code no pack should give");
      break;
  }
  FUZZ_CHECK(WholeDumps(result.dumps));
  return 0;
}
