// The data files' table loader and the transcodings. The input is a data file: read
// through the decryption it must stop with the right line and exit code, leaving no plain
// file behind, or give exactly the bytes that the stored table's inverse makes of its data
// (where a value occurs more than once the highest index wins, a missing one gives 0).
// The same bytes as a plain file must survive encryption with a fresh table and the
// decryption back.
//
// Input: a flags byte (bit 0: the marker is put in front; bit 1: the file object's
// operations instead; the high nibble: how many times the data behind the header is
// repeated, so that files of several blocks come up), a time-of-day word for the table's
// seed, then the file. For the operations: their count, each as a byte and a word, then
// the first contents of ZARNE.DAT.

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "packdata/crypt_file.hpp"
#include "platform/pc.hpp"

namespace {

using packdata::CryptMarker;
using packdata::kHeaderSize;

const fuzz::ScratchDir& Scratch() {
  static const fuzz::ScratchDir dir("zarne-fuzz-crypt");
  return dir;
}

// Row 1 of the screen up to its last non-blank character.
std::string FirstRow(const platform::Pc& pc) {
  std::string row;
  for (int x = 1; x <= platform::kColumns; ++x)
    row += static_cast<char>(pc.Screen().Character(x, 1));
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

std::string ExpectedPlain(std::string_view file) {
  std::array<std::uint8_t, 256> inverse{};
  for (std::size_t i = 0; i < 256; ++i) {
    inverse[static_cast<std::uint8_t>(file[CryptMarker.size() + i])] = static_cast<std::uint8_t>(i);
  }
  std::string plain(file.substr(kHeaderSize));
  for (char& c : plain) c = static_cast<char>(inverse[static_cast<std::uint8_t>(c)]);
  return plain;
}

bool StartsWithMarker(std::string_view file) {
  return file.size() >= CryptMarker.size() &&
         std::equal(CryptMarker.begin(), CryptMarker.end(), file.begin(),
                    [](std::uint8_t m, char c) { return m == static_cast<std::uint8_t>(c); });
}

void CheckDecryption(const std::string& file, std::uint64_t time_of_day) {
  const fuzz::ScratchDir& dir = Scratch();
  dir.Fresh();
  fuzz::PutFile(dir.Path() / "ZARNE.DAT", file);
  fuzz::QuietHost host(time_of_day);
  platform::Pc pc(host, dir.Str());
  const int exit_code = platform::RunProgram(pc, [&] {
    packdata::CryptFile source(pc);
    packdata::CryptFile destination(pc);
    packdata::DecryptFile(source, "ZARNE.DAT", destination, "ZARNE.TMP");
  });
  FUZZ_CHECK(fuzz::GetFile(dir.Path() / "ZARNE.DAT") == file);
  if (!StartsWithMarker(file)) {
    FUZZ_CHECK(exit_code == 1);
    FUZZ_CHECK(FirstRow(pc) == "File not encrypted");
    FUZZ_CHECK(!fuzz::Exists(dir.Path() / "ZARNE.TMP"));
  } else if (file.size() < kHeaderSize) {
    FUZZ_CHECK(exit_code == 2);
    FUZZ_CHECK(FirstRow(pc) == "Bad or short encryption table found");
    FUZZ_CHECK(!fuzz::Exists(dir.Path() / "ZARNE.TMP"));
  } else {
    FUZZ_CHECK(exit_code == 0);
    FUZZ_CHECK(fuzz::GetFile(dir.Path() / "ZARNE.TMP") == ExpectedPlain(file));
  }
}

void CheckRoundTrip(const std::string& plain, std::uint64_t time_of_day) {
  const fuzz::ScratchDir& dir = Scratch();
  dir.Fresh();
  fuzz::PutFile(dir.Path() / "PLAIN.TXT", plain);
  fuzz::QuietHost host(time_of_day);
  platform::Pc pc(host, dir.Str());
  const int exit_code = platform::RunProgram(pc, [&] {
    packdata::EncryptFile(pc, "PLAIN.TXT", "SEALED.DAT");
    packdata::CryptFile source(pc);
    packdata::CryptFile destination(pc);
    packdata::DecryptFile(source, "SEALED.DAT", destination, "OPENED.TXT");
  });
  FUZZ_CHECK(exit_code == 0);
  const std::string sealed = fuzz::GetFile(dir.Path() / "SEALED.DAT");
  FUZZ_CHECK(sealed.size() == kHeaderSize + plain.size());
  FUZZ_CHECK(StartsWithMarker(sealed));
  // The fresh table is a permutation, and each plain byte b is stored as T[b].
  std::array<bool, 256> seen{};
  for (std::size_t i = 0; i < 256; ++i)
    seen[static_cast<std::uint8_t>(sealed[CryptMarker.size() + i])] = true;
  FUZZ_CHECK(std::all_of(seen.begin(), seen.end(), [](bool s) { return s; }));
  for (std::size_t k = 0; k < plain.size(); ++k) {
    const auto b = static_cast<std::uint8_t>(plain[k]);
    FUZZ_CHECK(sealed[kHeaderSize + k] == sealed[CryptMarker.size() + b]);
  }
  FUZZ_CHECK(fuzz::GetFile(dir.Path() / "OPENED.TXT") == plain);
  FUZZ_CHECK(fuzz::GetFile(dir.Path() / "PLAIN.TXT") == plain);
}

// The file object's operations in any order, on any modes and counts: each either works
// or ends the program with a stop or a run-time error, a read delivers at most a block, a
// translation changes no byte behind its count, and no file but the named ones appears.
void CheckOperations(fuzz::Input& input, std::uint64_t time_of_day) {
  constexpr std::array<std::string_view, 3> kNames = {"ZARNE.DAT", "A.DAT", "B.DAT"};
  const fuzz::ScratchDir& dir = Scratch();
  dir.Fresh();
  const std::size_t count = input.Byte() % 32;
  std::vector<std::uint8_t> ops;
  std::vector<std::uint16_t> words;
  for (std::size_t i = 0; i < count; ++i) {
    ops.push_back(input.Byte());
    words.push_back(input.Word());
  }
  fuzz::PutFile(dir.Path() / "ZARNE.DAT", fuzz::AsText(input.Rest()));

  fuzz::QuietHost host(time_of_day);
  platform::Pc pc(host, dir.Str());
  const int exit_code = platform::RunProgram(pc, [&] {
    std::array<packdata::CryptFile, 2> files = {packdata::CryptFile(pc), packdata::CryptFile(pc)};
    packdata::CryptBlock block{};
    for (std::size_t i = 0; i < ops.size(); ++i) {
      packdata::CryptFile& file = files[ops[i] >> 7];
      const auto mode = static_cast<std::uint8_t>((ops[i] >> 3) & 3);
      switch (ops[i] & 7) {
        case 0:
          file.Open(kNames[words[i] % kNames.size()], packdata::CryptOpen{mode});
          break;
        case 1:
          file.Close();
          break;
        case 2:
          FUZZ_CHECK(file.ReadBlock(block) <= packdata::kBlockSize);
          break;
        case 3:
          file.WriteBlock(block, words[i]);
          break;
        case 4:
          file.PrepareTable(packdata::CryptTable{mode});
          break;
        case 5: {
          const auto translated = static_cast<std::int16_t>(words[i]);
          const packdata::CryptBlock before = block;
          file.Translate(block, translated);
          const auto kept =
              static_cast<std::size_t>(std::clamp<int>(translated, 0, packdata::kBlockSize));
          FUZZ_CHECK(std::equal(block.begin() + static_cast<std::ptrdiff_t>(kept), block.end(),
                                before.begin() + static_cast<std::ptrdiff_t>(kept)));
          break;
        }
        case 6:
          file.Sync();
          break;
        default:
          block.fill(static_cast<std::uint8_t>(words[i]));
          break;
      }
    }
  });
  FUZZ_CHECK(exit_code == 0 || exit_code == 1 || exit_code == 2 ||
             exit_code == platform::kExitRunTimeError);
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    const std::string name = entry.path().filename().string();
    FUZZ_CHECK(std::find(kNames.begin(), kNames.end(), name) != kNames.end());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const std::uint8_t flags = input.Byte();
  const std::uint64_t time_of_day = input.Word() * 1'000'003ull;
  if ((flags & 2) != 0) {
    CheckOperations(input, time_of_day);
    return 0;
  }
  std::string file;
  if ((flags & 1) != 0) file.assign(CryptMarker.begin(), CryptMarker.end());
  file += fuzz::AsText(input.Rest());
  if (file.size() > kHeaderSize) {
    const std::string data_part = file.substr(kHeaderSize);
    for (int i = 0; i < flags >> 4; ++i) file += data_part;
  }
  CheckDecryption(file, time_of_day);
  CheckRoundTrip(file, time_of_day);
  return 0;
}
