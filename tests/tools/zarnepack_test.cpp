// zarnepack run as a pack maker runs it: round trips through the encrypted layout, the
// database built from a source list and listed again, every problem that check finds, bad
// command lines, and the demo pack passing check.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "packdata/artist_names.hpp"
#include "packdata/file_key.hpp"
#include "packdata/info_record.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::array<std::uint8_t, 5> kMarker = {0x04, 0xC7, 0xB6, 0xB6, 0xC7};
constexpr std::size_t kHeaderSize = 261;

using ScratchDir = test_support::TempDir;

Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const fs::path& path, std::string_view text) {
  WriteBytes(path, Bytes(text.begin(), text.end()));
}

std::string ReadText(const fs::path& path) {
  const Bytes bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Every byte value, in an order that does not repeat every 256.
Bytes PatternBytes(std::size_t size) {
  Bytes bytes(size);
  std::mt19937 generator(static_cast<std::uint32_t>(size));
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<std::uint8_t>(i < 256 ? i : generator() & 0xFF);
  }
  return bytes;
}

// An encrypted file taken apart without the code under test: its table and plain data.
struct Decoded {
  std::array<std::uint8_t, 256> table{};
  Bytes plain;
};

std::optional<Decoded> Decode(const Bytes& encrypted) {
  if (encrypted.size() < kHeaderSize) return std::nullopt;
  if (!std::equal(kMarker.begin(), kMarker.end(), encrypted.begin())) return std::nullopt;
  Decoded decoded;
  std::copy_n(encrypted.begin() + 5, 256, decoded.table.begin());
  std::array<bool, 256> seen{};
  std::array<std::uint8_t, 256> inverse{};
  for (std::size_t i = 0; i < 256; ++i) {
    if (seen[decoded.table[i]]) return std::nullopt;  // not a permutation
    seen[decoded.table[i]] = true;
    inverse[decoded.table[i]] = static_cast<std::uint8_t>(i);
  }
  for (std::size_t k = kHeaderSize; k < encrypted.size(); ++k) {
    decoded.plain.push_back(inverse[encrypted[k]]);
  }
  return decoded;
}

struct ToolRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

std::string ShellQuoted(std::string_view arg) {
  std::string quoted = "'";
  for (const char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs zarnepack with `args` in the directory `cwd`.
ToolRun RunTool(const std::vector<std::string>& args, const std::string& cwd) {
  const ScratchDir capture;
  std::string command = "cd " + ShellQuoted(cwd) + " && " + ShellQuoted(ZARNEPACK_BINARY);
  for (const std::string& arg : args) command += " " + ShellQuoted(arg);
  command += " >" + ShellQuoted((capture / "out").string()) + " 2>" +
             ShellQuoted((capture / "err").string());
  const int status = std::system(command.c_str());
  ToolRun run;
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadText(capture / "out");
  run.err = ReadText(capture / "err");
  return run;
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// --- encrypt and decrypt

TEST(ZarnepackTranscode, AnyBytesSurviveTheRoundTrip) {
  for (const std::size_t size : {0u, 1u, 260u, 4095u, 4096u, 4097u, 3u * 4096u + 17u}) {
    SCOPED_TRACE("size " + std::to_string(size));
    const ScratchDir dir;
    const Bytes plain = PatternBytes(size);
    WriteBytes(dir / "plain.bin", plain);
    ASSERT_EQ(RunTool({"encrypt", "plain.bin", "out.enc"}, dir.Str()).exit_code, 0);

    const Bytes encrypted = ReadBytes(dir / "out.enc");
    EXPECT_EQ(encrypted.size(), kHeaderSize + size);
    const std::optional<Decoded> decoded = Decode(encrypted);
    ASSERT_TRUE(decoded) << "marker or table wrong";
    EXPECT_EQ(decoded->plain, plain);

    const ToolRun decrypt = RunTool({"decrypt", (dir / "out.enc").string(), "back.bin"}, dir.Str());
    ASSERT_EQ(decrypt.exit_code, 0) << decrypt.err;
    EXPECT_EQ(ReadBytes(dir / "back.bin"), plain);
  }
}

TEST(ZarnepackTranscode, EveryEncryptionMakesAFreshTable) {
  const ScratchDir dir;
  WriteBytes(dir / "plain.bin", PatternBytes(512));
  ASSERT_EQ(RunTool({"encrypt", "plain.bin", "one.enc"}, dir.Str()).exit_code, 0);
  ASSERT_EQ(RunTool({"encrypt", "plain.bin", "two.enc"}, dir.Str()).exit_code, 0);
  const std::optional<Decoded> one = Decode(ReadBytes(dir / "one.enc"));
  const std::optional<Decoded> two = Decode(ReadBytes(dir / "two.enc"));
  ASSERT_TRUE(one && two);
  EXPECT_NE(one->table, two->table);
  EXPECT_EQ(one->plain, two->plain);
}

TEST(ZarnepackTranscode, DamagedOrMissingSourcesFailWithoutOutput) {
  struct Case {
    std::string name;
    std::optional<Bytes> source;
    std::string message;
    std::string target = "out.bin";
  };
  Bytes identity_layout(kMarker.begin(), kMarker.end());
  for (int b = 0; b < 256; ++b) identity_layout.push_back(static_cast<std::uint8_t>(b));
  identity_layout.push_back('x');
  Bytes short_table(kMarker.begin(), kMarker.end());
  short_table.resize(200, 7);
  Bytes wrong_marker(kHeaderSize + 10, 1);
  const std::vector<Case> cases = {
      {"Missing", std::nullopt, "in.enc not found!"},
      {"OutputFolderMissing", identity_layout, "gone/out.bin: File not found", "gone/out.bin"},
      {"Plain", Bytes{'h', 'e', 'l', 'l', 'o'}, "File not encrypted"},
      {"FourBytes", Bytes(kMarker.begin(), kMarker.begin() + 4), "File not encrypted"},
      {"WrongMarker", wrong_marker, "File not encrypted"},
      {"ShortTable", short_table, "Bad or short encryption table found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchDir dir;
    if (c.source) WriteBytes(dir / "in.enc", *c.source);
    const ToolRun run = RunTool({"decrypt", "in.enc", c.target}, dir.Str());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(Contains(run.err, c.message)) << run.err;
    EXPECT_FALSE(fs::exists(dir / c.target));
  }
}

TEST(ZarnepackTranscode, RefusesToWriteOverItsInput) {
  const ScratchDir dir;
  const Bytes plain = PatternBytes(300);
  WriteBytes(dir / "news.txt", plain);
  // The same file under another case of its name, as DOS names go.
  for (const std::string_view out : {"news.txt", "NEWS.TXT", "./news.txt"}) {
    SCOPED_TRACE(std::string(out));
    const ToolRun run = RunTool({"encrypt", "news.txt", std::string(out)}, dir.Str());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(Contains(run.err, "the output is the input")) << run.err;
    EXPECT_EQ(ReadBytes(dir / "news.txt"), plain);
  }
}

// --- build and records

// A pack folder holding empty art files of the given names.
void MakeArtFiles(const ScratchDir& dir, const std::vector<std::string>& names) {
  for (const std::string& name : names) WriteText(dir / name, "\x1B[0mart\r\n");
}

const std::string kDescription47 = "forty-seven characters of description, exactly.";

TEST(ZarnepackBuild, BuildThenRecordsGivesTheSourceBack) {
  const ScratchDir dir;
  MakeArtFiles(dir, {"ALPHA.ZAR", "bb.zar", "C.ZAR", "OTHER.ANS"});
  WriteText(dir / "src.tsv",
            "# key\tartist\tdescription\n"
            "ALPHA.ZAR\t1\t" + kDescription47.substr(0, 46) + "\r\n"
            "\n"
            "BB      .ZAR\tPale Orbit\t\n"
            "c.zar\tNinefold (3)\tcaf\xC3\xA9 \xE2\x96\x91 shades\n");
  ASSERT_EQ(kDescription47.size(), 47u);
  const ToolRun build = RunTool({"build", ".", "src.tsv"}, dir.Str());
  ASSERT_EQ(build.exit_code, 0) << build.err;

  const std::optional<Decoded> database = Decode(ReadBytes(dir / "ZARNE.DAT"));
  ASSERT_TRUE(database);
  ASSERT_EQ(database->plain.size(), 3 * packdata::kInfoRecordSize);
  const packdata::InfoRecord third = packdata::InfoRecord::Load(
      std::span<const std::uint8_t, packdata::kInfoRecordSize>(
          database->plain.data() + 2 * packdata::kInfoRecordSize, packdata::kInfoRecordSize));
  EXPECT_EQ(third.Key, "C       .ZAR");
  EXPECT_EQ(third.Artist.View(), packdata::ArtistName(3));
  EXPECT_EQ(third.Description, "caf\x82 \xB0 shades");  // code page 437 in the pack

  const ToolRun records = RunTool({"records", "ZARNE.DAT"}, dir.Str());
  ASSERT_EQ(records.exit_code, 0) << records.err;
  EXPECT_EQ(records.out,
            "ALPHA   .ZAR\tKestrel (1)\t" + kDescription47.substr(0, 46) + "\n"
            "BB      .ZAR\tPale Orbit (2)\t\n"
            "C       .ZAR\tNinefold (3)\tcaf\xC3\xA9 \xE2\x96\x91 shades\n");

  // The listing goes back in as a source: the same database again.
  WriteText(dir / "again.tsv", records.out);
  ASSERT_EQ(RunTool({"build", ".", "again.tsv"}, dir.Str()).exit_code, 0);
  EXPECT_EQ(Decode(ReadBytes(dir / "ZARNE.DAT"))->plain, database->plain);
}

TEST(ZarnepackBuild, WarnsOfAZarFileWithoutARecord) {
  const ScratchDir dir;
  MakeArtFiles(dir, {"ALPHA.ZAR", "BETA.ZAR"});
  WriteText(dir / "src.tsv", "ALPHA.ZAR\t2\tone\n");
  const ToolRun build = RunTool({"build", dir.Str(), (dir / "src.tsv").string()}, "/");
  EXPECT_EQ(build.exit_code, 0) << build.err;
  EXPECT_TRUE(Contains(build.err, "'BETA    .ZAR' has no record")) << build.err;
}

TEST(ZarnepackBuild, AFaultySourceNamesItsLineAndKeepsTheOldDatabase) {
  struct Case {
    std::string name;
    std::string source;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"TooLong", "ALPHA.ZAR\t1\tfine\nBETA.ZAR\t1\t" + kDescription47 + "\n",
       "src.tsv:2: the description has 47 characters; at most 46 fit"},
      {"NoSuchFile", "GAMMA.ZAR\t1\tnone\n", "src.tsv:1: the key 'GAMMA   .ZAR' names no *.ZAR"},
      {"NotAZar", "OTHER.ANS\t1\tguest\n", "src.tsv:1: the key 'OTHER   .ANS' names no *.ZAR"},
      {"Duplicate", "ALPHA.ZAR\t1\ta\n#\nalpha   .zar\t2\tb\n",
       "src.tsv:3: the key 'ALPHA   .ZAR' was given on line 1 already"},
      {"BadArtist", "ALPHA.ZAR\t4\tfour\n", "src.tsv:1: the artist must be 1 (Kestrel)"},
      {"OneField", "ALPHA.ZAR\n", "src.tsv:1: expected key, artist and description"},
      {"FourFields", "ALPHA.ZAR\t1\ta\tb\n", "src.tsv:1: expected key, artist and description"},
      {"ControlByte", "ALPHA.ZAR\t1\tbell\x1B[2J\n", "src.tsv:1: the description holds a control"},
      {"ControlGlyph", "ALPHA.ZAR\t1\tarrow \xE2\x86\x90\n",
       "src.tsv:1: the description has a character that is a control byte"},
      {"NotCp437", "ALPHA.ZAR\t1\t\xE2\x82\xAC sign\n", "src.tsv:1: the description has a character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchDir dir;
    MakeArtFiles(dir, {"ALPHA.ZAR", "BETA.ZAR", "OTHER.ANS"});
    const Bytes old_database = {1, 2, 3};
    WriteBytes(dir / "ZARNE.DAT", old_database);
    WriteText(dir / "src.tsv", c.source);
    const ToolRun build = RunTool({"build", ".", "src.tsv"}, dir.Str());
    EXPECT_EQ(build.exit_code, 1);
    EXPECT_TRUE(Contains(build.err, c.message)) << build.err;
    EXPECT_EQ(ReadBytes(dir / "ZARNE.DAT"), old_database);
  }
}

// --- check

// A clean pack: two maker's files with records, a guest of group 10 and one of group 2,
// and a news text.
struct Pack {
  ScratchDir dir;
  Pack() {
    MakeArtFiles(dir, {"ALPHA.ZAR", "beta.zar", "GUEST.ANS", "RAIN.ACD"});
    WriteText(dir / "src.tsv", "ALPHA.ZAR\t1\tthe first\nBETA.ZAR\t3\tthe second\n");
    Require(RunTool({"build", ".", "src.tsv"}, dir.Str()));
    fs::remove(dir / "src.tsv");
    WriteText(dir / "news.txt", "News\xF7\xF7 of the pack\r\nLine two\r\n");
    Require(RunTool({"encrypt", "news.txt", "ZARNE.TRN"}, dir.Str()));
    fs::remove(dir / "news.txt");
  }
  static void Require(const ToolRun& run) {
    if (run.exit_code != 0) throw std::runtime_error("fixture: " + run.err);
  }
  // Replaces the database by `records`, encrypted.
  void WriteRecords(const std::vector<packdata::InfoRecord>& records, std::size_t stray = 0) {
    Bytes plain;
    for (const packdata::InfoRecord& record : records) {
      const packdata::StoredInfoRecord stored = record.Store();
      plain.insert(plain.end(), stored.begin(), stored.end());
    }
    plain.resize(plain.size() + stray, 0);
    WriteBytes(dir / "plain.dat", plain);
    Require(RunTool({"encrypt", "plain.dat", "ZARNE.DAT"}, dir.Str()));
    fs::remove(dir / "plain.dat");
  }
};

packdata::InfoRecord Record(std::string_view name, int artist, std::string_view description) {
  packdata::InfoRecord record;
  record.Key = packdata::FileKeyOf(name);
  record.Artist = packdata::ArtistName(artist);
  record.Description = description;
  return record;
}

TEST(ZarnepackCheck, ACleanPackIsListedInTheViewersOrder) {
  const Pack pack;
  const ToolRun check = RunTool({"check", "."}, pack.dir.Str());
  EXPECT_EQ(check.exit_code, 0) << check.out;
  EXPECT_TRUE(Contains(check.out, "No problems found.")) << check.out;
  const std::vector<std::string> in_order = {
      "1 ZARNE (*.ZAR): 2 files", "2 ACiD (*.ACD): 1 file", "RAIN    .ACD",
      "7 B\xC3\x86" "D (*.BAD): 0 files", "10 ANSi (*.ANS): 1 file", "GUEST   .ANS",
      "ZARNE.DAT: 2 records", "ZARNE.TRN: 2 lines, 26 characters, 2 pause bytes"};
  std::size_t at = 0;
  for (const std::string& part : in_order) {
    const std::size_t found = check.out.find(part, at);
    ASSERT_NE(found, std::string::npos) << "\"" << part << "\" missing or out of order in\n"
                                        << check.out;
    at = found + part.size();
  }
  // ALPHA and beta come in the directory's order, whichever that is.
  EXPECT_TRUE(Contains(check.out, "      ALPHA   .ZAR  Kestrel (1)  the first\n"));
  EXPECT_TRUE(Contains(check.out, "      BETA    .ZAR  Ninefold (3)  the second\n"));
}

TEST(ZarnepackCheck, ReportsEveryProblem) {
  struct Case {
    std::string name;
    std::function<void(Pack&)> spoil;
    std::vector<std::string> problems;
  };
  const std::vector<Case> cases = {
      {"DatabaseMissing", [](Pack& p) { fs::remove(p.dir / "ZARNE.DAT"); },
       {"ZARNE.DAT: the viewer stops at start: ZARNE.DAT not found!"}},
      {"DatabasePlain", [](Pack& p) { WriteText(p.dir / "ZARNE.DAT", "plain records"); },
       {"ZARNE.DAT: the viewer stops at start: File not encrypted"}},
      {"NewsMissing", [](Pack& p) { fs::remove(p.dir / "ZARNE.TRN"); },
       {"ZARNE.TRN: the viewer stops at start: ZARNE.TRN not found!"}},
      {"NewsShortTable",
       [](Pack& p) {
         Bytes bytes(kMarker.begin(), kMarker.end());
         bytes.resize(100, 0);
         WriteBytes(p.dir / "ZARNE.TRN", bytes);
       },
       {"ZARNE.TRN: the viewer stops at start: Bad or short encryption table found"}},
      {"RecordWithoutFile",
       [](Pack& p) {
         p.WriteRecords({Record("ALPHA.ZAR", 1, "a"), Record("BETA.ZAR", 2, "b"),
                         Record("GONE.ZAR", 3, "c")});
       },
       {"record 3: the key \"GONE    .ZAR\" names no file of the pack"}},
      {"FileWithoutRecord", [](Pack& p) { p.WriteRecords({Record("ALPHA.ZAR", 1, "a")}); },
       {"\"BETA.ZAR\" has no record"}},
      {"DuplicateKeys",
       [](Pack& p) {
         p.WriteRecords({Record("ALPHA.ZAR", 1, "a"), Record("BETA.ZAR", 2, "b"),
                         Record("alpha.zar", 3, "again")});
       },
       {"record 3 has the key \"ALPHA   .ZAR\" of record 1"}},
      {"StrayBytes",
       [](Pack& p) {
         p.WriteRecords({Record("ALPHA.ZAR", 1, "a"), Record("BETA.ZAR", 2, "b")}, 40);
       },
       {"ZARNE.DAT ends in 40 bytes that are no whole record"}},
      {"NameNot83", [](Pack& p) { WriteText(p.dir / "longername.zar", "x"); },
       {"\"longername.zar\" does not fit 8.3"}},
      {"SameDosName", [](Pack& p) { WriteText(p.dir / "Alpha.zar", "x"); },
       {"\"ALPHA.ZAR\", \"Alpha.zar\" are the one DOS name \"ALPHA.ZAR\""}},
      {"Directory",
       [](Pack& p) {
         fs::create_directory(p.dir / "GAMMA.ZAR");
         p.WriteRecords({Record("ALPHA.ZAR", 1, "a"), Record("BETA.ZAR", 2, "b"),
                         Record("GAMMA.ZAR", 2, "dir")});
       },
       {"\"GAMMA.ZAR\" is a directory"}},
      {"Several",
       [](Pack& p) {
         fs::remove(p.dir / "ZARNE.TRN");
         p.WriteRecords({Record("BETA.ZAR", 2, "b"), Record("NONE.ZAR", 2, "n")});
       },
       {"\"ALPHA.ZAR\" has no record", "record 2: the key \"NONE    .ZAR\"",
        "ZARNE.TRN not found!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pack pack;
    c.spoil(pack);
    const ToolRun check = RunTool({"check", pack.dir.Str()}, "/");
    EXPECT_EQ(check.exit_code, 1) << check.out;
    const std::string count = std::to_string(c.problems.size()) +
                              (c.problems.size() == 1 ? " problem:" : " problems:");
    EXPECT_TRUE(Contains(check.out, count)) << check.out;
    for (const std::string& problem : c.problems) {
      EXPECT_TRUE(Contains(check.out, "  - " + problem) ||
                  Contains(check.out, problem)) << problem << "\n" << check.out;
    }
    EXPECT_FALSE(fs::exists(pack.dir / "ZARNE.TMP")) << "check wrote to the pack";
  }
}

// --- names from a pack

// Whatever names or texts a pack brings reach the user's terminal escaped, in every command
// that prints one: no control code or sequence (OSC, CSI, C1) gets through.
TEST(ZarnepackOutput, NamesAndTextsFromAPackArePrintedEscaped) {
  const std::string osc = "\x1B]0;PWNED\x07";
  const std::string osc_escaped = "\\x1B]0;PWNED\\x07";
  struct Case {
    std::string name;
    std::function<ToolRun(Pack&)> run;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"check: a host name",
       [&](Pack& p) {
         WriteText(p.dir / (osc + "long.zar"), "x");
         return RunTool({"check", "."}, p.dir.Str());
       },
       "\"" + osc_escaped + "long.zar\" does not fit 8.3"},
      {"check: a host name with a C1 control",
       [&](Pack& p) {
         WriteText(p.dir / "\xC2\x9B" "2Jlongname.zar", "x");
         return RunTool({"check", "."}, p.dir.Str());
       },
       "\"\\xC2\\x9B2Jlongname.zar\""},
      {"check: a record",
       [&](Pack& p) {
         p.WriteRecords({Record("ALPHA.ZAR", 1, "a" + osc), Record("BETA.ZAR", 3, "b")});
         return RunTool({"check", "."}, p.dir.Str());
       },
       "Kestrel (1)  a" + osc_escaped + "\n"},
      {"records",
       [&](Pack& p) {
         p.WriteRecords({Record("ALPHA.ZAR", 1, "a" + osc)});
         return RunTool({"records", "ZARNE.DAT"}, p.dir.Str());
       },
       "ALPHA   .ZAR\tKestrel (1)\ta" + osc_escaped + "\n"},
      {"build: a field of the source list",
       [&](Pack& p) {
         WriteText(p.dir / "src.tsv", "ALPHA.ZAR\t" + osc + "\tone\n");
         return RunTool({"build", ".", "src.tsv"}, p.dir.Str());
       },
       "not '" + osc_escaped + "'"},
      {"encrypt", [&](Pack& p) { return RunTool({"encrypt", osc + ".txt", "out"}, p.dir.Str()); },
       osc_escaped + ".txt"},
      {"decrypt", [&](Pack& p) { return RunTool({"decrypt", osc + ".dat", "out"}, p.dir.Str()); },
       osc_escaped + ".dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pack pack;
    const ToolRun run = c.run(pack);
    const std::string printed = run.out + run.err;
    EXPECT_TRUE(Contains(printed, c.shown)) << printed;
    EXPECT_EQ(printed.find_first_of("\x1B\x07\x9B"), std::string::npos) << printed;
  }
}

// --- the command line

TEST(ZarnepackCommandLine, BadArgumentsExitWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"pack"},
      {"encrypt", "only-one"},
      {"decrypt", "a", "b", "c"},
      {"records"},
      {"build", "."},
      {"check"},
      {"check", "--quiet", "."},
  };
  const ScratchDir dir;
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args.empty() ? "(none)" : args[0] + " +" + std::to_string(args.size() - 1));
    const ToolRun run = RunTool(args, dir.Str());
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_TRUE(Contains(run.err, "Try 'zarnepack --help'.")) << run.err;
    EXPECT_TRUE(run.out.empty());
  }
  const ToolRun help = RunTool({"--help"}, dir.Str());
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(Contains(help.out, "Usage: zarnepack COMMAND"));
  for (const std::string command : {"encrypt", "decrypt", "records", "build", "check"}) {
    EXPECT_TRUE(Contains(help.out, "  " + command + " ")) << command;
  }
}

TEST(ZarnepackCommandLine, AFolderThatIsNoFolderFails) {
  const ScratchDir dir;
  WriteText(dir / "file", "x");
  for (const std::string command : {"check", "build"}) {
    std::vector<std::string> args = {command, "file"};
    if (command == "build") args.push_back("src.tsv");
    const ToolRun run = RunTool(args, dir.Str());
    EXPECT_EQ(run.exit_code, 1) << command;
    EXPECT_TRUE(Contains(run.err, "'file' is not a directory")) << run.err;
  }
}

// --- the demo pack

TEST(DemoPack, PassesCheckAndShowsEveryKindOfFile) {
  const std::string pack = ZARNE_DEMO_PACK;
  ASSERT_TRUE(fs::is_directory(pack)) << pack;
  std::vector<std::string> before;
  for (const auto& entry : fs::directory_iterator(pack)) before.push_back(entry.path().string());
  const ToolRun check = RunTool({"check", pack}, "/");
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
  EXPECT_TRUE(Contains(check.out, "No problems found.")) << check.out;

  // At least 16 maker's files, so that the list scrolls, and guests of four other groups.
  const auto count_after = [&](std::string_view label) {
    const std::size_t at = check.out.find(label);
    return at == std::string::npos ? 0 : std::atoi(check.out.c_str() + at + label.size());
  };
  EXPECT_GE(count_after("1 ZARNE (*.ZAR): "), 16);
  int other_groups = 0;
  for (const std::string label :
       {"2 ACiD (*.ACD): ", "3 iCE (*.ICE): ", "4 iMAGE (*.IMA): ", "5 NEMESiS (*.NEM): ",
        "6 MAX (*.MAX): ", "7 B\xC3\x86" "D (*.BAD): ", "8 TRiBE (*.TRI): ",
        "9 EViL (*.EVI): ", "10 ANSi (*.ANS): "}) {
    if (count_after(label) > 0) ++other_groups;
  }
  EXPECT_GE(other_groups, 4);

  std::vector<std::string> after;
  for (const auto& entry : fs::directory_iterator(pack)) after.push_back(entry.path().string());
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before) << "check wrote to the pack";
}

}  // namespace
