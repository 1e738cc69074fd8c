// The encrypted data files: the stops for missing and damaged sources, the layout written
// by encryption, and round trips through both transcodings.

#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "hosts/headless/headless_host.hpp"
#include "packdata/crypt_file.hpp"
#include "tests/packdata/test_support.hpp"

namespace packdata_test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kNoon = 12ull * 3600 * 1000000;

// What a stop leaves behind, seen through the headless host.
struct StopCase {
  std::string name;
  bool database_present = true;
  Bytes database;
  bool news_present = true;
  Bytes news;
  std::string message;
  int exit_code = 0;
};

Bytes MarkerThen(std::size_t extra_bytes) {
  Bytes bytes(kMarker.size() + extra_bytes);
  std::copy(kMarker.begin(), kMarker.end(), bytes.begin());
  for (std::size_t i = 0; i < extra_bytes; ++i) bytes[5 + i] = static_cast<std::uint8_t>(i);
  return bytes;
}

Bytes WithByte(Bytes bytes, std::size_t index, std::uint8_t value) {
  bytes[index] = value;
  return bytes;
}

const Bytes kGoodDatabase = EncryptedLayout(ShuffledTable(1), PatternBytes(3 * 131));
const Bytes kGoodNews = EncryptedLayout(ShuffledTable(2), TextBytes("News of the pack\r\n"));

std::vector<StopCase> StopCases() {
  std::vector<StopCase> cases = {
      {"DatabaseMissing", false, {}, true, kGoodNews, "ZARNE.DAT not found!", 1},
      {"NewsMissing", true, kGoodDatabase, false, {}, "ZARNE.TRN not found!", 1},
      {"PlainText", true, TextBytes("Kestrel drew this one\r\n"), true, kGoodNews,
       "File not encrypted", 1},
      {"FirstByteNotFour", true, WithByte(kGoodDatabase, 0, 0x05), true, kGoodNews,
       "File not encrypted", 1},
      {"LastMarkerByteWrong", true, WithByte(kGoodDatabase, 4, 0xB6), true, kGoodNews,
       "File not encrypted", 1},
      {"NewsNotEncrypted", true, kGoodDatabase, true, TextBytes("plain news"), "File not encrypted",
       1},
      {"NewsTableShort", true, kGoodDatabase, true, MarkerThen(255),
       "Bad or short encryption table found", 2},
  };
  // Every length short of a marker, the marker's own prefixes included.
  for (std::size_t size = 0; size <= 4; ++size) {
    cases.push_back({"DatabaseOf" + std::to_string(size) + "Bytes", true,
                     Bytes(kMarker.begin(), kMarker.begin() + static_cast<long>(size)), true,
                     kGoodNews, "File not encrypted", 1});
  }
  // A good marker with a table cut short, from none of it to all but its last byte.
  for (const std::size_t table_bytes : {0u, 1u, 128u, 255u}) {
    cases.push_back({"TableOf" + std::to_string(table_bytes) + "Bytes", true,
                     MarkerThen(table_bytes), true, kGoodNews,
                     "Bad or short encryption table found", 2});
  }
  return cases;
}

class DecryptStopTest : public testing::TestWithParam<StopCase> {};

TEST_P(DecryptStopTest, WritesTheLineAndEndsBeforeTheDestinationIsCreated) {
  const StopCase& c = GetParam();
  ScratchDir dir;
  if (c.database_present) WriteBytes(dir / "ZARNE.DAT", c.database);
  if (c.news_present) WriteBytes(dir / "ZARNE.TRN", c.news);
  const bool database_good = c.database_present && c.database == kGoodDatabase;

  const headless::SessionResult result =
      headless::RunSession("", dir.Str(), [](platform::Pc& pc) { packdata::DecryptDataFiles(pc); });

  EXPECT_EQ(result.exit_code, c.exit_code);
  const auto screen = FinalScreen(result.dumps);
  ASSERT_TRUE(screen.has_value()) << result.dumps;
  EXPECT_EQ(screen->TrimmedRow(1), c.message);
  EXPECT_EQ(screen->TrimmedRow(2), "");
  // The line ends with CR LF: the cursor stands at the start of the next row.
  EXPECT_EQ(screen->cursor_x, 1);
  EXPECT_EQ(screen->cursor_y, 2);
  // A stop in the news text leaves the complete plain database behind.
  if (database_good) {
    ASSERT_TRUE(fs::exists(dir / "ZARNE.TMP"));
    EXPECT_EQ(ReadBytes(dir / "ZARNE.TMP"), PatternBytes(3 * 131));
  } else {
    EXPECT_FALSE(fs::exists(dir / "ZARNE.TMP"));
  }
  EXPECT_FALSE(fs::exists(dir / "ZARNE2.TMP"));
}

INSTANTIATE_TEST_SUITE_P(BadSources, DecryptStopTest, testing::ValuesIn(StopCases()),
                         [](const auto& test_info) { return test_info.param.name; });

TEST(DecryptDataFiles, HeaderOnlyFilesDecryptToEmptyFiles) {
  ScratchDir dir;
  WriteBytes(dir / "ZARNE.DAT", EncryptedLayout(ShuffledTable(3), {}));
  WriteBytes(dir / "ZARNE.TRN", EncryptedLayout(ShuffledTable(4), {}));
  const MachineRun run = RunOnMachine(dir.Str(), kNoon, packdata::DecryptDataFiles);
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_TRUE(fs::exists(dir / "ZARNE.TMP"));
  ASSERT_TRUE(fs::exists(dir / "ZARNE2.TMP"));
  EXPECT_EQ(fs::file_size(dir / "ZARNE.TMP"), 0u);
  EXPECT_EQ(fs::file_size(dir / "ZARNE2.TMP"), 0u);
  EXPECT_EQ(run.first_row, "");
}

TEST(DecryptDataFiles, DecryptsBothFilesWithTheirOwnTables) {
  ScratchDir dir;
  const Bytes database = PatternBytes(10 * 131);
  const Bytes news = TextBytes("Fresh art from the pack\r\nSecond line\x1A");
  WriteBytes(dir / "ZARNE.DAT", EncryptedLayout(ShuffledTable(5), database));
  WriteBytes(dir / "ZARNE.TRN", EncryptedLayout(ShuffledTable(6), news));
  const MachineRun run = RunOnMachine(dir.Str(), kNoon, packdata::DecryptDataFiles);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(ReadBytes(dir / "ZARNE.TMP"), database);
  EXPECT_EQ(ReadBytes(dir / "ZARNE2.TMP"), news);
}

// A damaged table is inverted as it stands: the highest index of a repeated value wins,
// and a stored value the table lacks decrypts to 0. No byte is read outside the table.
TEST(DecryptDataFiles, TableThatIsNotAPermutation) {
  struct Case {
    const char* name;
    Table table;
  };
  Table all_zero{};
  Table halves{};  // plain b is stored as b / 2: each stored value 0..127 twice
  for (std::size_t b = 0; b < 256; ++b) halves[b] = static_cast<std::uint8_t>(b / 2);
  for (const Case& c : {Case{"all zero", all_zero}, Case{"halves", halves}}) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    Bytes data(256);
    for (std::size_t v = 0; v < 256; ++v) data[v] = static_cast<std::uint8_t>(v);
    // The layout with the damaged table, its data bytes 0..255 as stored.
    Bytes stored = EncryptedLayout(ShuffledTable(12), data);
    std::copy(c.table.begin(), c.table.end(), stored.begin() + 5);
    std::copy(data.begin(), data.end(), stored.begin() + 261);
    WriteBytes(dir / "ZARNE.DAT", stored);
    WriteBytes(dir / "ZARNE.TRN", kGoodNews);

    const MachineRun run = RunOnMachine(dir.Str(), kNoon, packdata::DecryptDataFiles);
    EXPECT_EQ(run.exit_code, 0);
    const Bytes plain = ReadBytes(dir / "ZARNE.TMP");
    ASSERT_EQ(plain.size(), 256u);
    for (std::size_t v = 0; v < 256; ++v) {
      std::uint8_t expected = 0;
      for (std::size_t i = 0; i < 256; ++i) {
        if (c.table[i] == v) expected = static_cast<std::uint8_t>(i);
      }
      EXPECT_EQ(plain[v], expected) << "stored byte " << v;
    }
  }
}

// Opening for reading only: a data file without write permission decrypts. A child that
// gives up root's rights makes the permission bind even when the tests run as root.
TEST(DecryptDataFiles, ReadOnlyDataFilesDecrypt) {
  ScratchDir dir;
  const Bytes database = PatternBytes(5000);
  WriteBytes(dir / "ZARNE.DAT", EncryptedLayout(ShuffledTable(7), database));
  WriteBytes(dir / "ZARNE.TRN", kGoodNews);
  fs::permissions(dir / "ZARNE.DAT",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir / "ZARNE.TRN",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir.Path(), fs::perms::all);

  const int exit_code = RunInChild(
      [&] { return RunOnMachine(dir.Str(), kNoon, packdata::DecryptDataFiles).exit_code; },
      /*unprivileged=*/true);
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(ReadBytes(dir / "ZARNE.TMP"), database);
  EXPECT_EQ(ReadBytes(dir / "ZARNE2.TMP"), TextBytes("News of the pack\r\n"));
}

// Encrypts the plain database and returns the encrypted file.
Bytes EncryptAt(const ScratchDir& dir, const Bytes& plain, std::uint64_t time_of_day_micros) {
  WriteBytes(dir / "ZARNE.DAT", plain);
  const MachineRun run = RunOnMachine(dir.Str(), time_of_day_micros, packdata::EncryptDatabase);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"ZARNE.DAT"});
  return ReadBytes(dir / "ZARNE.DAT");
}

// Decrypts through the code under test; the news text is a header-only file.
Bytes DecryptThroughProgram(const ScratchDir& dir, const Bytes& encrypted) {
  WriteBytes(dir / "ZARNE.DAT", encrypted);
  WriteBytes(dir / "ZARNE.TRN", EncryptedLayout(ShuffledTable(8), {}));
  const MachineRun run = RunOnMachine(dir.Str(), kNoon, packdata::DecryptDataFiles);
  EXPECT_EQ(run.exit_code, 0);
  return ReadBytes(dir / "ZARNE.TMP");
}

TEST(EncryptDatabase, StoresEveryByteValueThroughItsTable) {
  ScratchDir dir;
  Bytes plain;
  for (int round = 0; round < 3; ++round) {
    for (int v = 0; v < 256; ++v) plain.push_back(static_cast<std::uint8_t>(v));
  }
  const Bytes encrypted = EncryptAt(dir, plain, kNoon);
  ASSERT_EQ(encrypted.size(), 261 + plain.size());
  EXPECT_TRUE(std::equal(kMarker.begin(), kMarker.end(), encrypted.begin()));
  Table table{};
  std::copy_n(encrypted.begin() + 5, 256, table.begin());
  EXPECT_TRUE(IsPermutation(table));
  for (std::size_t k = 0; k < plain.size(); ++k) {
    ASSERT_EQ(encrypted[261 + k], table[plain[k]]) << "data position " << k;
  }
  EXPECT_EQ(DecryptThroughProgram(dir, encrypted), plain);
}

// The edges of the blocks, and of the file buffer where it first fills (the 261-byte
// header comes first in the encrypted file) and where it has grown to its full size.
TEST(EncryptDatabase, RoundTripsAcrossBlockEdges) {
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{4096}, std::size_t{4097},
        std::size_t{8192}, std::size_t{65536 - 261}, std::size_t{65536}, std::size_t{262144 - 261},
        std::size_t{262144 + 1}, std::size_t{3 * 1024 * 1024 + 17}}) {
    SCOPED_TRACE(size);
    ScratchDir dir;
    const Bytes plain = PatternBytes(size);
    const Bytes encrypted = EncryptAt(dir, plain, kNoon + size);
    ASSERT_EQ(encrypted.size(), 261 + size);
    const auto decoded = Decode(encrypted);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(decoded->plain == plain);
    EXPECT_TRUE(DecryptThroughProgram(dir, encrypted) == plain);
  }
}

TEST(EncryptDatabase, DifferentTimesGiveDifferentTablesAndTheSamePlainText) {
  ScratchDir first_dir;
  ScratchDir second_dir;
  const Bytes plain = PatternBytes(20000);
  const Bytes first = EncryptAt(first_dir, plain, kNoon);
  const Bytes second = EncryptAt(second_dir, plain, kNoon + 55000);
  const auto first_decoded = Decode(first);
  const auto second_decoded = Decode(second);
  ASSERT_TRUE(first_decoded.has_value());
  ASSERT_TRUE(second_decoded.has_value());
  EXPECT_NE(first_decoded->table, second_decoded->table);
  EXPECT_NE(first, second);
  EXPECT_EQ(DecryptThroughProgram(first_dir, first), plain);
  EXPECT_EQ(DecryptThroughProgram(second_dir, second), plain);
}

TEST(EncryptDatabase, MissingDatabaseStopsBeforeTheIntermediateIsCreated) {
  ScratchDir dir;
  const MachineRun run = RunOnMachine(dir.Str(), kNoon, packdata::EncryptDatabase);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.first_row, "ZARNE.DAT not found!");
  EXPECT_TRUE(dir.Names().empty());
}

// The object's operations on their own: counts beyond the buffer are held to it, a count
// of 0 or less leaves it alone, and an unknown mode opens nothing.
TEST(CryptFile, TranslateAndWriteBlockKeepToTheBuffer) {
  ScratchDir dir;
  const MachineRun run = RunOnMachine(dir.Str(), kNoon, [&](platform::Pc& pc) {
    packdata::CryptFile file(pc);
    file.Open("OUT.BIN", packdata::CryptOpen::kCreate);
    file.PrepareTable(packdata::CryptTable::kMake);
    const auto table = file.Table();
    packdata::CryptBlock block{};
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i);
    const packdata::CryptBlock original = block;

    file.Translate(block, 0);
    file.Translate(block, -5);
    EXPECT_EQ(block, original);
    file.Translate(block, 3);
    EXPECT_EQ(block[0], table[0]);
    EXPECT_EQ(block[2], table[2]);
    EXPECT_EQ(block[3], 3);
    block = original;
    file.Translate(block, 32767);
    for (std::size_t i = 0; i < block.size(); ++i) ASSERT_EQ(block[i], table[original[i]]);

    file.WriteBlock(original, 0);
    file.WriteBlock(original, 65535);
    file.PrepareTable(static_cast<packdata::CryptTable>(7));  // does nothing
    file.Close();

    packdata::CryptFile unopened(pc);
    unopened.Open("NEVER.BIN", static_cast<packdata::CryptOpen>(2));
  });
  EXPECT_EQ(run.exit_code, 0);
  const Bytes written = ReadBytes(dir / "OUT.BIN");
  ASSERT_EQ(written.size(), 261u + 4096u);
  EXPECT_FALSE(fs::exists(dir / "NEVER.BIN"));
}

// The substitution at every start address a block may have (up to twice the widest vector)
// and every length from 0 to 100 and a few of some KiB, under tables drawn at different
// times, against a plain lookup: the bytes from `count` on stay as they were. The lengths
// of whole blocks run every byte value through every place in a vector.
TEST(CryptFile, TranslateMatchesAPlainLookupAtEveryAddressAndLength) {
  std::vector<std::size_t> lengths;
  for (std::size_t length = 0; length <= 100; ++length) lengths.push_back(length);
  for (const std::size_t length : {1000u, 2049u, 4064u, 4095u, 4096u}) lengths.push_back(length);
  constexpr std::size_t kOffsets = 64;

  for (const std::uint64_t time_of_day : {kNoon, kNoon + 123457, kNoon + 7777777}) {
    SCOPED_TRACE(time_of_day);
    ScratchDir dir;
    const MachineRun run = RunOnMachine(dir.Str(), time_of_day, [&](platform::Pc& pc) {
      packdata::CryptFile file(pc);
      file.Open("OUT.BIN", packdata::CryptOpen::kCreate);
      file.PrepareTable(packdata::CryptTable::kMake);
      file.Close();
      const Table table = file.Table();
      ASSERT_TRUE(IsPermutation(table));

      alignas(64) std::array<std::uint8_t, packdata::kBlockSize + kOffsets> storage{};
      for (std::size_t offset = 0; offset < kOffsets; ++offset) {
        auto* block = new (storage.data() + offset) packdata::CryptBlock;
        for (const std::size_t length : lengths) {
          for (std::size_t shift = 0; shift < (length == packdata::kBlockSize ? 32u : 1u);
               ++shift) {
            packdata::CryptBlock expected{};
            for (std::size_t i = 0; i < expected.size(); ++i) {
              const std::size_t step = length == packdata::kBlockSize ? 1 : 167;
              expected[i] = static_cast<std::uint8_t>(i * step + shift + offset + length);
            }
            *block = expected;
            for (std::size_t i = 0; i < length; ++i) expected[i] = table[expected[i]];
            file.Translate(*block, static_cast<std::int16_t>(length));
            ASSERT_TRUE(*block == expected)
                << "offset " << offset << ", length " << length << ", shift " << shift;
          }
        }
      }
    });
    EXPECT_EQ(run.exit_code, 0);
  }
}

}  // namespace
}  // namespace packdata_test
