// zarnepack run as a pack maker runs it: round trips through the encrypted layout, the
// database built from a source list and listed again, every problem that check finds, bad
// command lines, and the demo pack passing check.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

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
#include "platform/archive_pack.hpp"
#include "tests/support/archive_fixture.hpp"
#include "tests/support/encrypted_pack.hpp"
#include "tests/support/layers.hpp"
#include "tests/support/slowed_child.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;

constexpr auto kMarker = test_support::kCryptMarker;
constexpr std::size_t kHeaderSize = test_support::kCryptHeaderSize;
using test_support::Decode;
using test_support::Decoded;

using ScratchDir = test_support::TempDir;

Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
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

// --- news

TEST(ZarnepackNews, TextsBecomeTheNewsFile) {
  struct Case {
    std::string name;
    std::string text;   // UTF-8
    std::string plain;  // the news file's plain bytes, code page 437
    std::vector<std::string> options = {};
  };
  const std::vector<Case> cases = {
      {"LineFeeds", "one\ntwo\n", "one\r\ntwo\r\n"},
      {"CrLf", "one\r\ntwo\r\n", "one\r\ntwo\r\n"},
      {"LastLineWithoutEnd", "one\ntwo", "one\r\ntwo\r\n"},
      {"LoneCr", "one\rtwo\n", "one\r\ntwo\r\n"},
      {"EmptyLinesStay", "a\n\n\r\nb\n", "a\r\n\r\n\r\nb\r\n"},
      {"Empty", "", ""},
      {"Pauses", "wait\xE2\x89\x88\xE2\x89\x88go\n", "wait\xF7\xF7go\r\n"},
      {"Cp437Letters", "caf\xC3\xA9 \xE2\x96\x91\xE2\x96\x93\xE2\x96\x88 \xE2\x99\xA5 \xC3\x86\n",
       "caf\x82 \xB0\xB2\xDB \x03 \x92\r\n"},
      {"ByteOrderMarkDropped", "\xEF\xBB\xBFhi\n", "hi\r\n"},
      {"OtherPause",
       "a|b\xE2\x89\x88"
       "c\n",
       "a\xF7"
       "b\xF7"
       "c\r\n",
       {"--pause", "|"}},
      {"OtherPauseJoined",
       "a\xC2\xA4"
       "b\n",
       "a\xF7"
       "b\r\n",
       {"--pause=\xC2\xA4"}},
      // Typeset punctuation: em and en dash, curly quotes, ellipsis, non-breaking space,
      // bullet; a chosen pause character stays the pause.
      {"StandIns",
       "a\xE2\x80\x94"
       "b\xE2\x80\x93"
       "c \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x98s\xE2\x80\x99"
       "\xE2\x80\xA6\xC2\xA0\xE2\x80\xA2\n",
       "a-b-c \"q\" 's'... \xF9\r\n"},
      {"StandInAsPause",
       "a\xE2\x80\xA6"
       "b\n",
       "a\xF7"
       "b\r\n",
       {"--pause=\xE2\x80\xA6"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchDir dir;
    WriteText(dir / "news.txt", c.text);
    std::vector<std::string> args = {"news"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"news.txt", "ZARNE.TRN"});
    const ToolRun run = RunTool(args, dir.Str());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::optional<Decoded> news = Decode(ReadBytes(dir / "ZARNE.TRN"));
    ASSERT_TRUE(news) << "not in the encrypted layout";
    EXPECT_EQ(std::string(news->plain.begin(), news->plain.end()), c.plain);
    EXPECT_FALSE(fs::exists(dir / "ZARNE2.TMP"));
  }
}

TEST(ZarnepackNews, NamesEachStandInOnceWithItsFirstPlaceAndStillRefusesTheRest) {
  const ScratchDir dir;
  WriteText(dir / "news.txt",
            "one \xE2\x80\x94 two\n\xE2\x80\x9Cthree\xE2\x80\x9D \xE2\x80\x94 four\n");
  const ToolRun run = RunTool({"news", "news.txt", "ZARNE.TRN"}, dir.Str());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  for (const std::string message :
       {"news.txt:1:5: warning: \"\xE2\x80\x94\" (U+2014) is not in code page 437: written as "
        "\"-\" (2 times)",
        "news.txt:2:1: warning: \"\xE2\x80\x9C\" (U+201C) is not in code page 437: written as "
        "\"\"\"\n",
        "news.txt:2:7: warning: \"\xE2\x80\x9D\" (U+201D)"}) {
    EXPECT_TRUE(Contains(run.err, "zarnepack: " + message)) << message << "\n" << run.err;
  }
  // Beside a character without a look-alike the warning comes, and nothing is written.
  WriteText(dir / "news.txt", "\xE2\x80\x94 \xE2\x82\xAC\n");
  const ToolRun refused = RunTool({"news", "news.txt", "OTHER.TRN"}, dir.Str());
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_TRUE(
      Contains(refused.err, "news.txt:1:3: \"\xE2\x82\xAC\" (U+20AC) is not in code page 437"))
      << refused.err;
  EXPECT_TRUE(Contains(refused.err, "warning: \"\xE2\x80\x94\"")) << refused.err;
  EXPECT_FALSE(fs::exists(dir / "OTHER.TRN"));
}

TEST(ZarnepackNews, NamesWhatCantGoIntoTheNewsFileAndWritesNothing) {
  struct Case {
    std::string name;
    std::string text;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {"NotCp437",
       "fine\nthe \xE2\x82\xAC sign\n",
       {"news.txt:2:5: \"\xE2\x82\xAC\" (U+20AC) is not in code page 437"}},
      {"EveryPlace",
       "\xE2\x82\xAC and \xE2\x82\xAC\n",
       {"news.txt:1:1: \"\xE2\x82\xAC\"", "news.txt:1:7: \"\xE2\x82\xAC\""}},
      {"C1Control",
       "a\xC2\x9B"
       "b\n",
       {"news.txt:1:2: (U+009B) is not in code page 437"}},
      {"Tab", "a\tb\n", {"news.txt:1:2: (U+0009) is a control character (a tab"}},
      {"RawEscape", "\x1B[31mred\n", {"news.txt:1:1: (U+001B) is a control character"}},
      {"EndOfTextGlyph",
       "next \xE2\x86\x92\n",
       {"news.txt:1:6: \"\xE2\x86\x92\" (U+2192) is the byte 26"}},
      {"EscapeGlyph", "\xE2\x86\x90", {"news.txt:1:1: \"\xE2\x86\x90\" (U+2190) is the byte 27"}},
      {"LineEndGlyph", "\xE2\x99\xAA", {"news.txt:1:1: \"\xE2\x99\xAA\" (U+266A) is the byte 13"}},
      {"Latin1", "ok\r\ncaf\xE9\n", {"news.txt:2:4: byte 0xE9 (offset 7) is not UTF-8"}},
      {"StrayContinuation", "a\x80", {"news.txt:1:2: byte 0x80 (offset 1) is not UTF-8"}},
      {"Overlong", "\xC0\xAF", {"news.txt:1:1: byte 0xC0 (offset 0) is not UTF-8"}},
      {"Surrogate", "x\xED\xA0\x80", {"news.txt:1:2: byte 0xED (offset 1) is not UTF-8"}},
      {"CutAtTheEnd", "ab\xE2\x89", {"news.txt:1:3: byte 0xE2 (offset 2) is not UTF-8"}},
      // The characters before the first bad byte are named too; the bad byte ends the reading.
      {"FirstBadByteOnly", "\xE2\x82\xAC\n\xFF\xFE", {"news.txt:1:1:", "news.txt:2:1: byte 0xFF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchDir dir;
    WriteText(dir / "news.txt", c.text);
    const Bytes old_news = {1, 2, 3};
    WriteBytes(dir / "ZARNE.TRN", old_news);
    const ToolRun run = RunTool({"news", "news.txt", "ZARNE.TRN"}, dir.Str());
    EXPECT_EQ(run.exit_code, 1);
    for (const std::string& message : c.messages) {
      EXPECT_TRUE(Contains(run.err, "zarnepack: " + message)) << message << "\n" << run.err;
    }
    EXPECT_TRUE(Contains(run.err, "no news file written")) << run.err;
    EXPECT_EQ(ReadBytes(dir / "ZARNE.TRN"), old_news);
  }
}

TEST(ZarnepackNews, NeverWritesOverTheTextAndTakesNoFolderForIt) {
  const ScratchDir dir;
  for (const std::string name : {"news.txt", "ZARNE2.TMP"}) {
    SCOPED_TRACE(name);
    WriteText(dir / name, "hello\n");
    for (const std::string_view out : {name, std::string("./") + name}) {
      const ToolRun run = RunTool({"news", name, std::string(out)}, dir.Str());
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_TRUE(Contains(run.err, "the output is the text itself")) << run.err;
      EXPECT_EQ(ReadText(dir / name), "hello\n");
    }
  }
  // The same file under another case of its name, as DOS names go.
  const ToolRun upper = RunTool({"news", "news.txt", "NEWS.TXT"}, dir.Str());
  EXPECT_EQ(upper.exit_code, 1);
  EXPECT_EQ(ReadText(dir / "news.txt"), "hello\n");
  // A directory is no text, not even an empty one.
  fs::create_directory(dir / "folder");
  const ToolRun folder = RunTool({"news", "folder", "ZARNE.TRN"}, dir.Str());
  EXPECT_EQ(folder.exit_code, 1);
  EXPECT_TRUE(Contains(folder.err, "'folder' is a directory, not a text")) << folder.err;
  EXPECT_FALSE(fs::exists(dir / "ZARNE.TRN"));
  // A text that has the name the new file is first written under stays as it is.
  const ToolRun beside = RunTool({"news", "ZARNE2.TMP", "ZARNE.TRN"}, dir.Str());
  ASSERT_EQ(beside.exit_code, 0) << beside.err;
  EXPECT_EQ(ReadText(dir / "ZARNE2.TMP"), "hello\n");
  const std::optional<Decoded> news = Decode(ReadBytes(dir / "ZARNE.TRN"));
  ASSERT_TRUE(news);
  EXPECT_EQ(std::string(news->plain.begin(), news->plain.end()), "hello\r\n");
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
            "ALPHA.ZAR\t1\t" +
                kDescription47.substr(0, 46) +
                "\r\n"
                "\n"
                "BB      .ZAR\tPale Orbit\t\n"
                "c.zar\tNinefold (3)\tcaf\xC3\xA9 \xE2\x96\x91 shades\n");
  ASSERT_EQ(kDescription47.size(), 47u);
  const ToolRun build = RunTool({"build", ".", "src.tsv"}, dir.Str());
  ASSERT_EQ(build.exit_code, 0) << build.err;

  const std::optional<Decoded> database = Decode(ReadBytes(dir / "ZARNE.DAT"));
  ASSERT_TRUE(database);
  ASSERT_EQ(database->plain.size(), 3 * packdata::kInfoRecordSize);
  const packdata::InfoRecord third =
      packdata::InfoRecord::Load(std::span<const std::uint8_t, packdata::kInfoRecordSize>(
          database->plain.data() + 2 * packdata::kInfoRecordSize, packdata::kInfoRecordSize));
  EXPECT_EQ(third.Key, "C       .ZAR");
  EXPECT_EQ(third.Artist.View(), packdata::ArtistName(3));
  EXPECT_EQ(third.Description, "caf\x82 \xB0 shades");  // code page 437 in the pack

  const ToolRun records = RunTool({"records", "ZARNE.DAT"}, dir.Str());
  ASSERT_EQ(records.exit_code, 0) << records.err;
  EXPECT_EQ(records.out, "ALPHA   .ZAR\tKestrel (1)\t" + kDescription47.substr(0, 46) +
                             "\n"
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
      {"NotCp437", "ALPHA.ZAR\t1\t\xE2\x82\xAC sign\n",
       "src.tsv:1: the description has a character"},
      {"ArtistTooLong", "ALPHA.ZAR\t\\e[1;35m" + std::string(60, 'n') + "\tlong\n",
       "src.tsv:1: the artist has 71 characters with its colour codes; at most 70 fit"},
      {"ArtistMovesTheCursor", "ALPHA.ZAR\t\\e[2JVex\tclears\n",
       "src.tsv:1: the artist holds an escape sequence that is no colour code"},
      {"ArtistControlGlyph", "ALPHA.ZAR\t\xE2\x98\xBA Vex\tsmile\n",
       "src.tsv:1: the artist has a character that is a control byte"},
      {"ArtistNotCp437", "ALPHA.ZAR\t\xE2\x82\xAC\tmoney\n",
       "src.tsv:1: the artist has a character outside code page 437"},
      {"ArtistEmpty", "ALPHA.ZAR\t \tnobody\n", "src.tsv:1: the artist is empty"},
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

// A signal while build syncs the new database (held there by the slow-calls shim): a
// SIGTERM leaves the directory as it was and no private layer; a SIGKILL leaves the new
// file, and the next build removes it.
TEST(ZarnepackBuild, ASignalDuringTheCommitLeavesNoNewFile) {
  for (const int signal_number : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(signal_number);
    const ScratchDir dir;
    const ScratchDir layers("zarne-layers");
    MakeArtFiles(dir, {"ALPHA.ZAR"});
    WriteBytes(dir / "ZARNE.DAT", {1, 2, 3});
    WriteBytes(dir / "ZARNE.TRN", {4, 5, 6});  // so that build writes the database alone
    WriteText(dir / "src.tsv", "ALPHA.ZAR\t1\tone\n");
    const std::vector<std::string> names = dir.Names();
    test_support::SlowedChild build({ZARNEPACK_BINARY, "build", ".", "src.tsv"}, dir.Path(),
                                    ".ZARNE.DAT.*.new", layers.Path());
    const std::string held = build.HeldAt();
    ASSERT_FALSE(held.empty()) << "the commit was not reached: " << build.Output();
    const int status = build.Signal(signal_number);
    ASSERT_TRUE(WIFSIGNALED(status)) << status << " " << build.Output();
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_EQ(ReadBytes(dir / "ZARNE.DAT"), (Bytes{1, 2, 3}));
    if (signal_number == SIGKILL) {
      EXPECT_TRUE(fs::exists(held));
      const ToolRun again = RunTool({"build", ".", "src.tsv"}, dir.Str());
      EXPECT_EQ(again.exit_code, 0) << again.err;
      EXPECT_NE(ReadBytes(dir / "ZARNE.DAT"), (Bytes{1, 2, 3}));
    } else {
      EXPECT_TRUE(test_support::LayersUnder(layers.Path()).empty()) << "a private layer was left";
    }
    EXPECT_EQ(dir.Names(), names);
  }
}

// The artist field of record `index` of the database in `dir`.
std::string StoredArtistOf(const ScratchDir& dir, std::size_t index) {
  const std::optional<Decoded> database = Decode(ReadBytes(dir / "ZARNE.DAT"));
  if (!database || database->plain.size() < (index + 1) * packdata::kInfoRecordSize) return {};
  return packdata::InfoRecord::Load(std::span<const std::uint8_t, packdata::kInfoRecordSize>(
                                        database->plain.data() + index * packdata::kInfoRecordSize,
                                        packdata::kInfoRecordSize))
      .Artist.Str();
}

TEST(ZarnepackBuild, FreeArtistNamesAreStoredAsWrittenAndReadBack) {
  struct Case {
    std::string name;
    std::string field;   // as the source list has it (UTF-8)
    std::string stored;  // code page 437, colour sequences included
  };
  const std::string seventy_coloured =
      "\x1B[1;35m" + std::string(59, 'n') + "\x1B[0m";  // 7 + 59 + 4 = 70
  const std::vector<Case> cases = {
      {"Plain", "Vex", "Vex"},
      {"Cp437Letters", "Zo\xC3\xAB \xC3\x86sir", "Zo\x89 \x92sir"},
      {"ColourCodes", "\\e[1;35mVe\\e[0;35mx\\e[0m", "\x1B[1;35mVe\x1B[0;35mx\x1B[0m"},
      {"ClosedWhenOpen", "\\x1B[1;36mNova", "\x1B[1;36mNova\x1B[0m"},
      {"RawEscape", "\x1B[31mRed\x1B[m", "\x1B[31mRed\x1B[m"},
      {"Backslash", "back\\\\slash \\q", "back\\slash \\q"},
      {"SeventyWithCodes", "\\e[1;35m" + std::string(59, 'n') + "\\e[0m", seventy_coloured},
      {"BuiltInByName", "Pale Orbit", std::string(packdata::ArtistName(2))},
      {"BuiltInByNumber", " 3 ", std::string(packdata::ArtistName(3))},
  };
  const ScratchDir dir;
  std::vector<std::string> names;
  std::string source;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    names.push_back("ART" + std::to_string(i) + ".ZAR");
    source += names.back() + "\t" + cases[i].field + "\tdescription\n";
  }
  MakeArtFiles(dir, names);
  WriteText(dir / "src.tsv", source);
  const ToolRun build = RunTool({"build", ".", "src.tsv"}, dir.Str());
  ASSERT_EQ(build.exit_code, 0) << build.err;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(StoredArtistOf(dir, i), cases[i].stored);
  }
  EXPECT_TRUE(Contains(build.err,
                       "'ART6    .ZAR': the artist has 59 characters; the info "
                       "panel's field holds 13"))
      << build.err;
  EXPECT_FALSE(Contains(build.err, "'ART0    .ZAR': the artist has")) << build.err;

  // The listing goes back in as a source: the same database again.
  const Bytes first = Decode(ReadBytes(dir / "ZARNE.DAT"))->plain;
  const ToolRun records = RunTool({"records", "ZARNE.DAT"}, dir.Str());
  ASSERT_EQ(records.exit_code, 0) << records.err;
  EXPECT_TRUE(Contains(records.out, "ART0    .ZAR\tVex\tdescription\n")) << records.out;
  WriteText(dir / "again.tsv", records.out);
  const ToolRun again = RunTool({"build", ".", "again.tsv"}, dir.Str());
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(Decode(ReadBytes(dir / "ZARNE.DAT"))->plain, first);
}

// An art file's end with a SAUCE record: title, author, the group "Zarne", and a comment
// block of `comments` lines, whose count the record gives as `counted`.
Bytes WithSauce(std::string_view art, std::string_view title, std::string_view author,
                const std::vector<std::string>& comments = {}, int counted = -1) {
  Bytes file(art.begin(), art.end());
  file.push_back(26);
  if (!comments.empty()) {
    for (const char c : std::string_view("COMNT")) file.push_back(static_cast<std::uint8_t>(c));
    for (std::string line : comments) {
      line.resize(64, ' ');
      file.insert(file.end(), line.begin(), line.end());
    }
  }
  std::string record = "SAUCE00";
  const auto field = [&](std::string_view text, std::size_t size) {
    std::string padded(text.substr(0, size));
    padded.resize(size, ' ');
    record += padded;
  };
  field(title, 35);
  field(author, 20);
  field("Zarne", 20);
  record += "19960101";
  record.append(14, '\0');  // size, types, four numbers
  record += static_cast<char>(counted < 0 ? static_cast<int>(comments.size()) : counted);
  record.append(23, '\0');  // flags and the font name
  file.insert(file.end(), record.begin(), record.end());
  return file;
}

TEST(ZarnepackBuild, SauceFillsTheFilesWithoutALine) {
  const ScratchDir dir;
  const std::string art = "\x1B[0;1;34m\xDB\xDB\xB1 art\r\n";
  const Bytes good = WithSauce(art, "Harbour at dusk", "Vex");
  WriteBytes(dir / "GOOD.ZAR", good);
  WriteBytes(dir / "GIVEN.ZAR", WithSauce(art, "from sauce", "Nobody"));
  WriteBytes(dir / "NOTITLE.ZAR", WithSauce(art, "", "Nova",
                                            {"",
                                             "drawn for the winter pack, in the long nights "
                                             "of the year's end, by hand"}));
  WriteBytes(dir / "LYING.ZAR", WithSauce(art, "Counts ten comments", "Mira", {}, 10));
  WriteBytes(dir / "CONTROL.ZAR",
             WithSauce(art, "\x1B[1;31mRed\x07 alert\r", std::string("Ve\x08x\0junk", 9)));
  Bytes cut = good;
  cut.resize(cut.size() - 70);
  WriteBytes(dir / "CUT.ZAR", cut);
  WriteBytes(dir / "BLANK.ZAR", WithSauce(art, "   ", ""));
  WriteBytes(dir / "BUILTIN.ZAR", WithSauce(art, "by a built-in", "Ninefold"));
  WriteBytes(dir / "LONG.ANS", WithSauce(art, "A guest's title", "Somebody Long Named"));
  WriteBytes(dir / "GUEST.ACD", WithSauce(art, "Of another group", "Vex"));
  WriteText(dir / "NONE.ZAR", art);
  // Bigger than the most that SAUCE can take, so that only the end is read.
  Bytes big(70000, 'x');
  const Bytes big_end = WithSauce("", "The long one", "Ilse");
  big.insert(big.end(), big_end.begin(), big_end.end());
  WriteBytes(dir / "BIG.ZAR", big);
  WriteText(dir / "src.tsv", "GIVEN.ZAR\t1\tfrom the list\n");

  const ToolRun build = RunTool({"build", "--sauce", ".", "src.tsv"}, dir.Str());
  ASSERT_EQ(build.exit_code, 0) << build.err;
  const ToolRun records = RunTool({"records", "ZARNE.DAT"}, dir.Str());
  ASSERT_EQ(records.exit_code, 0) << records.err;
  // The author and, where it fits the panel's 13 characters, the group; a name too long
  // keeps its first characters.
  for (const std::string line : {
           "GIVEN   .ZAR\tKestrel (1)\tfrom the list\n",
           "GOOD    .ZAR\tVex/Zarne\tHarbour at dusk\n",
           "NOTITLE .ZAR\tNova/Zarne\tdrawn for the winter pack, in the long nights\n",
           "LYING   .ZAR\tMira/Zarne\tCounts ten comments\n",
           "CONTROL .ZAR\tVex/Zarne\tRed alert\n",
           "BIG     .ZAR\tIlse/Zarne\tThe long one\n",
           "BUILTIN .ZAR\tNinefold (3)\tby a built-in\n",
           "GUEST   .ACD\tVex/Zarne\tOf another group\n",
           "LONG    .ANS\tSomebody Long\tA guest's title\n",
       }) {
    EXPECT_TRUE(Contains(records.out, line)) << line << records.out;
  }
  EXPECT_EQ(std::count(records.out.begin(), records.out.end(), '\n'), 9) << records.out;
  EXPECT_FALSE(Contains(build.err, "the artist has")) << build.err;
  for (const std::string warning : {
           "'LYING.ZAR': its SAUCE record counts comment lines that aren't there",
           "'CONTROL.ZAR': its SAUCE record holds control bytes",
           "'CUT.ZAR' ends in a SAUCE record that is cut short; skipped",
           "'BLANK.ZAR': its SAUCE record names no author and no title",
           "'NONE    .ZAR' has no record",
           "'CUT     .ZAR' has no record",
       }) {
    EXPECT_TRUE(Contains(build.err, "zarnepack: warning: " + warning)) << warning << build.err;
  }

  // Without a source list every file with SAUCE gets its record.
  fs::remove(dir / "ZARNE.DAT");
  const ToolRun sauce_only = RunTool({"build", "--sauce", "."}, dir.Str());
  ASSERT_EQ(sauce_only.exit_code, 0) << sauce_only.err;
  EXPECT_TRUE(Contains(RunTool({"records", "ZARNE.DAT"}, dir.Str()).out,
                       "GIVEN   .ZAR\tNobody/Zarne\tfrom sauce\n"));

  // --long-artists keeps the whole name, and says that it runs over the panel.
  const ToolRun long_artists = RunTool({"build", "--sauce", "--long-artists", "."}, dir.Str());
  ASSERT_EQ(long_artists.exit_code, 0) << long_artists.err;
  EXPECT_TRUE(Contains(RunTool({"records", "ZARNE.DAT"}, dir.Str()).out,
                       "LONG    .ANS\tSomebody Long Named/Zarne\tA guest's title\n"));
  EXPECT_TRUE(Contains(long_artists.err, "warning: 'LONG    .ANS': the artist has 25 characters"))
      << long_artists.err;
}

// A pack without a news file gets one in the made pack's style, so that it starts without
// a stop; one that has a news file keeps it, and --no-news writes none.
TEST(ZarnepackBuild, WritesANewsFileWhereThePackHasNone) {
  const ScratchDir parent;
  const fs::path dir = parent / "winter pack";
  fs::create_directory(dir);
  WriteText(dir / "ALPHA.ZAR", "art\r\n");
  WriteText(dir / "guest.ans", "art\r\n");
  WriteText(dir / "FILE_ID.DIZ", "\x1B[1mWINTER\x1B[0m pack\r\n of 1996\r\n");
  WriteText(dir / "src.tsv", "ALPHA.ZAR\t1\tthe first\n");

  const ToolRun no_news = RunTool({"build", "--no-news", ".", "src.tsv"}, dir.string());
  ASSERT_EQ(no_news.exit_code, 0) << no_news.err;
  EXPECT_FALSE(fs::exists(dir / "ZARNE.TRN"));

  const ToolRun build = RunTool({"build", ".", "src.tsv"}, dir.string());
  ASSERT_EQ(build.exit_code, 0) << build.err;
  EXPECT_TRUE(Contains(build.err,
                       "wrote the news line to ./ZARNE.TRN (with the text of "
                       "\"FILE_ID.DIZ\")"))
      << build.err;
  const Bytes news_file = ReadBytes(dir / "ZARNE.TRN");
  const std::optional<Decoded> news = Decode(news_file);
  ASSERT_TRUE(news);
  const std::string pause = "\xF7\xF7\xF7\xF7";
  EXPECT_EQ(std::string(news->plain.begin(), news->plain.end()),
            "winter pack " + pause + " 2 pieces of art as found, seen as a pack of its own " +
                pause + " WINTER pack of 1996 " + pause + "\r\n");

  // The pack starts: the list, no stop.
  const std::string command = "cd " + ShellQuoted(dir.string()) + " && " +
                              ShellQuoted(ZARNE_BINARY) + " --headless --keys esc >/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0);
  // A news file that is there stays as it is.
  ASSERT_EQ(RunTool({"build", ".", "src.tsv"}, dir.string()).exit_code, 0);
  EXPECT_EQ(ReadBytes(dir / "ZARNE.TRN"), news_file);
  EXPECT_EQ(RunTool({"build", "--long-artists", ".", "src.tsv"}, dir.string()).exit_code, 2);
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
  EXPECT_FALSE(Contains(check.out, "warning")) << check.out;
  const std::vector<std::string> in_order = {"1 ZARNE (*.ZAR): 2 files",
                                             "2 ACiD (*.ACD): 1 file",
                                             "RAIN    .ACD",
                                             "7 B\xC3\x86"
                                             "D (*.BAD): 0 files",
                                             "10 ANSi (*.ANS): 1 file",
                                             "GUEST   .ANS",
                                             "ZARNE.DAT: 2 records",
                                             "ZARNE.TRN: 2 lines, 26 characters, 2 pause bytes"};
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
      {"DatabaseMissing",
       [](Pack& p) { fs::remove(p.dir / "ZARNE.DAT"); },
       {"ZARNE.DAT: the viewer stops at start: ZARNE.DAT not found!"}},
      {"DatabasePlain",
       [](Pack& p) { WriteText(p.dir / "ZARNE.DAT", "plain records"); },
       {"ZARNE.DAT: the viewer stops at start: File not encrypted"}},
      {"NewsMissing",
       [](Pack& p) { fs::remove(p.dir / "ZARNE.TRN"); },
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
         p.WriteRecords(
             {Record("ALPHA.ZAR", 1, "a"), Record("BETA.ZAR", 2, "b"), Record("GONE.ZAR", 3, "c")});
       },
       {"record 3: the key \"GONE    .ZAR\" names no file of the pack"}},
      {"FileWithoutRecord",
       [](Pack& p) { p.WriteRecords({Record("ALPHA.ZAR", 1, "a")}); },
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
      // Long names are listed under their short names, beside them.
      {"LongNameWithoutRecord",
       [](Pack& p) { WriteText(p.dir / "longername.zar", "x"); },
       {"\"LONGER~1.ZAR\" has no record"}},
      {"SameDosName",
       [](Pack& p) { WriteText(p.dir / "Alpha.zar", "x"); },
       {"\"ALPHA~1.ZAR\" has no record"}},
      {"NoDosName", [](Pack& p) { WriteText(p.dir / "\xFF\xFE.zar", "x"); }, {"has no DOS name"}},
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
    const std::string count =
        std::to_string(c.problems.size()) + (c.problems.size() == 1 ? " problem:" : " problems:");
    EXPECT_TRUE(Contains(check.out, count)) << check.out;
    for (const std::string& problem : c.problems) {
      EXPECT_TRUE(Contains(check.out, "  - " + problem) || Contains(check.out, problem))
          << problem << "\n"
          << check.out;
    }
    EXPECT_FALSE(fs::exists(pack.dir / "ZARNE.TMP")) << "check wrote to the pack";
  }
}

// Art as found: check shows the pack the viewer makes of it, and writes nothing.
TEST(ZarnepackCheck, ArtAsFoundShowsTheMadePack) {
  const ScratchDir dir;
  WriteText(dir / "FILE_ID.DIZ", "SCENE PACK\r\n");
  std::string harbour =
      "water\r\n\x1A"
      "SAUCE00";
  for (const auto& [text, size] : std::vector<std::pair<std::string, std::size_t>>{
           {"Harbour at dusk", 35}, {"Vex", 20}, {"Zarne", 20}}) {
    harbour += text + std::string(size - text.size(), ' ');
  }
  harbour += "19960501" + std::string(38, '\0');
  WriteText(dir / "harbour at dusk.ans", harbour);
  WriteText(dir / "night.asc", "rain\r\n");
  const auto names = dir.Names();
  const ToolRun check = RunTool({"check", "."}, dir.Str());
  EXPECT_EQ(check.exit_code, 0) << check.out;
  for (const std::string part : {
           "Made pack: there is neither ZARNE.DAT nor ZARNE.TRN",
           "3 art files seen as *.ZAR, 1 of them with a SAUCE record; the news line quotes "
           "\"FILE_ID.DIZ\"",
           "1 ZARNE (*.ZAR): 3 files",
           "      HARBOU~1.ZAR  \"harbour at dusk.ans\"  Vex/Zarne (not built-in)  Harbour at "
           "dusk\n",
           "      NIGHT   .ZAR  \"night.asc\"  (no artist)  night.asc\n",
           "10 ANSi (*.ANS): 0 files",
           "SCENE PACK \xE2\x89\x88\xE2\x89\x88\xE2\x89\x88\xE2\x89\x88",
           "No problems found.",
       }) {
    EXPECT_TRUE(Contains(check.out, part)) << part << "\n" << check.out;
  }
  EXPECT_EQ(dir.Names(), names);
}

// Each file's format, its SAUCE flags, a width beyond the console's, and whether it
// converts cleanly; what is wrong with a file is a warning, never a problem.
TEST(ZarnepackCheck, NamesEachFilesFormatSauceFlagsAndConversion) {
  const ScratchDir dir;
  std::string wide;
  for (int i = 0; i < 160; ++i) wide += "W\x1F";
  wide +=
      std::string("\x1A") + "SAUCE00" + std::string(75, ' ') + "19960501" + std::string(4, '\0');
  wide += std::string("\x05\x50", 2) + std::string(9, '\0') + "\x0B" + std::string(22, '\0');
  WriteText(dir / "wide.bin", wide);
  WriteText(dir / "lies.xb", std::string("XBIN\x1A\x02\x00\x32\x00\x10\x00"
                                         "A\x01"
                                         "B\x02",
                                         15));
  WriteText(dir / "plain.ans", "\x1B[31mred\r\n");
  const ToolRun check = RunTool({"check", "."}, dir.Str());
  EXPECT_EQ(check.exit_code, 0) << check.out;
  for (const std::string part : {
           "      WIDE    .ZAR  \"wide.bin\"  (no artist)  wide.bin\n"
           "          Binary text, SAUCE: iCE colours, 8-pixel letters, 4:3 aspect, 160 columns "
           "(the viewer shows the left 80); converts cleanly\n",
           "          XBin, no SAUCE; converts with 1 problem\n",
           "          ANSI, no SAUCE; drawn by the console as it is\n",
           "1 warning:\n  - \"lies.xb\": XBin: the header says 50 rows, the data holds 1\n",
           "No problems found.",
       }) {
    EXPECT_TRUE(Contains(check.out, part)) << part << "\n" << check.out;
  }
}

TEST(ZarnepackCheck, WarnsOfUtf8NewsAndLeftoverTemporaryFiles) {
  struct Case {
    std::string name;
    std::string news;  // the plain news text
    bool utf8_warning;
  };
  const std::vector<Case> cases = {
      {"Utf8", "caf\xC3\xA9 \xE2\x89\x88\r\n", true},
      {"Cp437Letters", "caf\x82 \xF7\r\n", false},
      {"Cp437Frames", "\xC9\xCD\xBB \xC3\xC4\xB4 \xB0\xB1\xB2\r\n", false},
      {"Ascii", "plain news\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pack pack;
    WriteText(pack.dir / "news.txt", c.news);
    Pack::Require(RunTool({"encrypt", "news.txt", "ZARNE.TRN"}, pack.dir.Str()));
    fs::remove(pack.dir / "news.txt");
    const ToolRun check = RunTool({"check", "."}, pack.dir.Str());
    EXPECT_EQ(check.exit_code, 0) << check.out;
    EXPECT_EQ(Contains(check.out, "ZARNE.TRN looks like UTF-8"), c.utf8_warning) << check.out;
  }

  Pack pack;
  WriteText(pack.dir / "zarne.tmp", "");
  WriteText(pack.dir / "ZARNE2.TMP", "");
  WriteText(pack.dir / "ZARNE000.\u252Cmp", "");
  const ToolRun check = RunTool({"check", "."}, pack.dir.Str());
  EXPECT_EQ(check.exit_code, 0) << check.out;
  EXPECT_TRUE(Contains(check.out, "3 warnings:")) << check.out;
  for (const std::string name :
       {"\"ZARNE.TMP\" is the plain info database", "\"ZARNE2.TMP\" is the plain news text",
        "\"ZARNE000.\u252CMP\" is the viewer's list file"}) {
    EXPECT_TRUE(Contains(check.out, "  - " + name)) << name << "\n" << check.out;
  }
}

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
       "\"" + osc_escaped + "long.zar\" has no DOS name"},
      {"check: a host name with a C1 control",
       [&](Pack& p) {
         WriteText(p.dir /
                       "\xC2\x9B"
                       "2Jlongname.zar",
                   "x");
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
      {"build: a key of the source list",
       [&](Pack& p) {
         WriteText(p.dir / "src.tsv", "GAMMA\u263A.ZAR\t1\tone\n");  // the glyph of byte 1
         return RunTool({"build", ".", "src.tsv"}, p.dir.Str());
       },
       "the key 'GAMMA\\x01  .ZAR' names no"},
      {"encrypt",
       [&](Pack& p) {
         return RunTool({"encrypt", osc + ".txt", "out"}, p.dir.Str());
       },
       osc_escaped + ".txt"},
      {"decrypt",
       [&](Pack& p) {
         return RunTool({"decrypt", osc + ".dat", "out"}, p.dir.Str());
       },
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

// A pack as an archive reads as the same directory does; long names stand beside their
// short names; build writes only a directory it may write, keeping the database's mode.
TEST(ZarnepackPacks, ArchivesAreCheckedAndReadAndBuildKeepsTheMode) {
  Pack pack;
  WriteText(pack.dir / "A Long Night Out.zar", "x");
  // In the byte order of the names, the order the drive lists the directory in.
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(pack.dir.Path())) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<archive_fixture::Item> items;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    items.emplace_back("PACK/" + file.filename().string(),
                       std::string(std::istreambuf_iterator<char>(in), {}));
  }
  const ScratchDir archives;
  archive_fixture::Write(archives.File("pack.zip"), items);
  const ToolRun from_dir = RunTool({"check", pack.dir.Str()}, "/");
  const ToolRun from_zip = RunTool({"check", "pack.zip"}, archives.Str());
  EXPECT_TRUE(Contains(from_zip.out, "      ALONGN~1.ZAR  \"A Long Night Out.zar\"\n"))
      << from_zip.out;
  EXPECT_EQ(from_zip.out.substr(from_zip.out.find('\n')),
            from_dir.out.substr(from_dir.out.find('\n')));
  const ToolRun records_dir = RunTool({"records", "ZARNE.DAT"}, pack.dir.Str());
  const ToolRun records_zip = RunTool({"records", "pack.zip"}, archives.Str());
  EXPECT_EQ(records_zip.exit_code, 0) << records_zip.err;
  EXPECT_EQ(records_zip.out, records_dir.out);

  WriteText(archives / "src.tsv", "ALPHA.ZAR\t2\tagain\n");
  const ToolRun refused = RunTool({"build", "pack.zip", "src.tsv"}, archives.Str());
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_TRUE(Contains(refused.err, "'pack.zip' is an archive")) << refused.err;
  fs::permissions(pack.dir / "ZARNE.DAT", fs::perms(0600));
  const ToolRun built = RunTool({"build", pack.dir.Str(), archives.File("src.tsv")}, "/");
  EXPECT_EQ(built.exit_code, 0) << built.err;
  EXPECT_EQ(fs::status(pack.dir / "ZARNE.DAT").permissions(), fs::perms(0600));
  EXPECT_TRUE(Contains(RunTool({"records", "ZARNE.DAT"}, pack.dir.Str()).out, "again"));
  EXPECT_FALSE(fs::exists(pack.dir / "ZARNE.TMP"));
}

// Archives of a few kilobytes whose first entry holds gigabytes of zeros: check ends, where
// the work of reading spends the budget, with the reason (in the listing: the pack can't
// be read; in a read-out: a problem of the data file); a SIGINT ends it at once, with no
// private layer left.
TEST(ZarnepackPacks, CheckEndsWhereTheWorkBudgetIsSpentAndAtASigint) {
  const ScratchDir archives;
  const std::uint64_t budget = platform::ArchivePack::kWorkBudget;
  const std::vector<archive_fixture::Item> database = {{"ZARNE.DAT", "x"}};
  archive_fixture::WriteZerosFirst(archives.File("listed.tar.zst"), "zstd", budget + (1 << 20),
                                   database);
  archive_fixture::WriteZerosFirst(archives.File("read.tar.zst"), "zstd", budget / 4 * 3, database);
  const std::string spent = "more than the " + std::to_string(budget >> 20) + " MiB a run";
  for (const std::string name : {"listed.tar.zst", "read.tar.zst"}) {
    SCOPED_TRACE(name);
    const ToolRun run = RunTool({"check", name}, archives.Str());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(Contains(run.err + run.out, spent)) << run.err << run.out;
  }

  archive_fixture::WriteZerosFirst(archives.File("slow.tar.bz2"), "bzip2", 1536ull << 20, database);
  const ScratchDir layers;
  const pid_t child = ::fork();
  if (child == 0) {
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", layers.Str().c_str(), 1);
    if (!std::freopen("/dev/null", "w", stdout)) ::_exit(126);
    const std::string pack = archives.File("slow.tar.bz2");
    ::execl(ZARNEPACK_BINARY, ZARNEPACK_BINARY, "check", pack.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const auto layer_there = [&] { return !test_support::LayersUnder(layers.Path()).empty(); };
  for (int i = 0; i < 1000 && !layer_there(); ++i) ::usleep(10'000);
  ASSERT_TRUE(layer_there()) << "no layer was made";
  ::kill(child, SIGINT);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  EXPECT_TRUE(test_support::LayersUnder(layers.Path()).empty());
}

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
      {"news", "only-one"},
      {"news", "--pause", "ab", "in", "out"},
      {"news", "--pause"},
      {"build", "--sauce"},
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
  for (const std::string command : {"encrypt", "decrypt", "news", "records", "build", "check"}) {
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
    EXPECT_TRUE(Contains(run.err, "'file' is damaged or no archive")) << run.err;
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
  for (const std::string label : {"2 ACiD (*.ACD): ", "3 iCE (*.ICE): ", "4 iMAGE (*.IMA): ",
                                  "5 NEMESiS (*.NEM): ", "6 MAX (*.MAX): ",
                                  "7 B\xC3\x86"
                                  "D (*.BAD): ",
                                  "8 TRiBE (*.TRI): ", "9 EViL (*.EVI): ", "10 ANSi (*.ANS): "}) {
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
