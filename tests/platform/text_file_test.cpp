// The run time's text files: the reading rules of CR, CR LF, lone LF and 26, the buffer's
// edge, writing and appending, and the errors of the wrong mode.

#include "platform/text_file.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "tests/platform/dos_test_support.hpp"

namespace {

using dos_test::RunTimeErrorOf;
using dos_test::TempDir;
using platform::DosDirectory;
using platform::TextFile;

constexpr std::size_t kEdge = TextFile::kBufferSize;

// Control bytes shown as <0D>, so that a transcript reads as a line.
std::string Shown(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32) {
      char code[8];
      std::snprintf(code, sizeof code, "<%02X>", byte);
      out += code;
    } else {
      out += c;
    }
  }
  return out;
}

// Line by line, as a list is read: "[text]" from ReadString, then "|" when Eoln holds
// there (else "."), then ReadLn; until Eof.
std::string LineWalk(TextFile& file) {
  std::string out;
  for (int guard = 0; guard < 100 && !file.Eof(); ++guard) {
    out += "[" + Shown(file.ReadString(100000)) + "]";
    out += file.Eoln() ? "|" : ".";
    file.ReadLn();
  }
  return out;
}

// As LineWalk, with each line's text gathered from ReadRun in runs of at most 3.
std::string RunWalk(TextFile& file) {
  std::string out;
  for (int guard = 0; guard < 100 && !file.Eof(); ++guard) {
    std::string text;
    for (auto run = file.ReadRun(3); !run.empty(); run = file.ReadRun(3)) {
      if (run.size() > 3) return "a run of " + std::to_string(run.size());
      text.append(run.begin(), run.end());
    }
    out += "[" + Shown(text) + "]";
    out += file.Eoln() ? "|" : ".";
    file.ReadLn();
  }
  return out;
}

// Character by character, as a file is shown: before each read "L" when Eoln holds and
// "F" when Eof holds, then the character read; until a read at Eof.
std::string CharWalk(TextFile& file) {
  std::string out;
  for (int guard = 0; guard < 100000; ++guard) {
    const bool eoln = file.Eoln();
    const bool eof = file.Eof();
    if (!out.empty()) out += ' ';
    if (eoln) out += 'L';
    if (eof) out += 'F';
    out += Shown(std::string(1, static_cast<char>(file.ReadChar())));
    if (eof) break;
  }
  return out;
}

struct RulesCase {
  const char* title;
  std::string bytes;
  std::string lines;
  std::string chars;
};

std::vector<RulesCase> RulesCases() {
  const std::string long_line(kEdge - 1, 'x');  // its CR is the buffer's last byte
  std::string long_chars;
  for (std::size_t i = 0; i < long_line.size(); ++i) long_chars += "x ";
  return {
      {"CR", "AB\rCD\r", "[AB]|[CD]|", "A B L<0D> C D L<0D> LF<1A>"},
      {"CR LF", "AB\r\nCD\r\n", "[AB]|[CD]|", "A B L<0D> <0A> C D L<0D> <0A> LF<1A>"},
      {"lone LF", "AB\nCD\r\nE", "[AB<0A>CD]|[E]|", "A B <0A> C D L<0D> <0A> E LF<1A>"},
      {"LF before CR", "\n\rA", "[<0A>]|[A]|", "<0A> L<0D> A LF<1A>"},
      {"CR CR LF", "\r\r\nA", "[]|[]|[A]|", "L<0D> L<0D> <0A> A LF<1A>"},
      {"26 in the middle",
       "AB\r\nC\x1A"
       "D\r\n",
       "[AB]|[C]|", "A B L<0D> <0A> C LF<1A>"},
      {"26 first",
       "\x1A"
       "AB",
       "", "LF<1A>"},
      {"26 right after CR", "A\r\x1A\nB", "[A]|", "A L<0D> LF<1A>"},
      {"no final line end", "AB\r\nCD", "[AB]|[CD]|", "A B L<0D> <0A> C D LF<1A>"},
      {"empty file", "", "", "LF<1A>"},
      {"CR LF across the buffer's edge", long_line + "\r\nYZ", "[" + long_line + "]|[YZ]|",
       long_chars + "L<0D> <0A> Y Z LF<1A>"},
      {"CR as the file's last byte at the edge", long_line + "\r", "[" + long_line + "]|",
       long_chars + "L<0D> LF<1A>"},
  };
}

TEST(TextFileTest, ReadsByTheTextRules) {
  for (const RulesCase& c : RulesCases()) {
    SCOPED_TRACE(c.title);
    TempDir temp;
    temp.Put("T.TXT", c.bytes);
    const DosDirectory dir(temp.Str());
    TextFile file;
    file.Assign(dir, "T.TXT");

    file.Reset();
    EXPECT_EQ(LineWalk(file), c.lines);
    EXPECT_TRUE(file.Eof());
    EXPECT_TRUE(file.Eoln());
    EXPECT_EQ(file.ReadString(10), "");
    file.ReadLn();
    EXPECT_TRUE(file.Eof());
    if (c.bytes.find('\x1A') == std::string::npos) {
      // Behind the last byte a read gives 26 and moves nothing; both tests go on holding.
      EXPECT_EQ(file.ReadChar(), TextFile::kEndOfText);
      EXPECT_EQ(file.ReadChar(), TextFile::kEndOfText);
      EXPECT_TRUE(file.Eof());
      EXPECT_TRUE(file.Eoln());
    }

    file.Reset();  // reopens at the first byte
    EXPECT_EQ(RunWalk(file), c.lines);
    EXPECT_TRUE(file.ReadRun(10).empty());

    file.Reset();
    EXPECT_EQ(CharWalk(file), c.chars);
    file.Close();
  }
}

TEST(TextFileTest, AStored26IsReadLikeAnyCharacter) {
  // Every end test holds in front of a stored 26, but a read takes it: what follows it can
  // be read on, and the tests then look at the next byte.
  TempDir temp;
  temp.Put("T.TXT",
           "\x1A"
           "AB\x1A");
  const DosDirectory dir(temp.Str());
  TextFile file;
  file.Assign(dir, "T.TXT");
  file.Reset();
  EXPECT_TRUE(file.Eof());
  EXPECT_TRUE(file.Eoln());
  EXPECT_EQ(file.ReadChar(), TextFile::kEndOfText);
  EXPECT_FALSE(file.Eof());
  EXPECT_EQ(file.ReadString(10), "AB");
  EXPECT_TRUE(file.Eof());
  EXPECT_EQ(file.ReadChar(), TextFile::kEndOfText);
  EXPECT_TRUE(file.Eof());
  EXPECT_EQ(file.ReadChar(), TextFile::kEndOfText);  // behind the last byte now
  file.Close();
}

TEST(TextFileTest, ReadStringStopsAtItsCountAndReadLnSkipsTheRest) {
  TempDir temp;
  temp.Put("T.TXT", "ABCDEF\r\nGHIJ\r\nK");
  const DosDirectory dir(temp.Str());
  TextFile file;
  file.Assign(dir, "T.TXT");
  file.Reset();
  EXPECT_EQ(file.ReadString(4), "ABCD");
  EXPECT_FALSE(file.Eoln());
  EXPECT_EQ(file.ReadString(4), "EF");
  EXPECT_TRUE(file.Eoln());
  EXPECT_EQ(file.ReadString(4), "");  // in front of the line end, nothing moves
  file.ReadLn();
  EXPECT_EQ(file.ReadString(2), "GH");
  file.ReadLn();  // the rest of the line and its end
  EXPECT_EQ(file.ReadChar(), 'K');
  EXPECT_TRUE(file.Eof());
}

TEST(TextFileTest, ReadStringAcrossTheBufferEdge) {
  TempDir temp;
  const std::string head(kEdge - 3, 'a');
  temp.Put("T.TXT", head + "bcdefg\rh");
  const DosDirectory dir(temp.Str());
  TextFile file;
  file.Assign(dir, "T.TXT");
  file.Reset();
  EXPECT_EQ(file.ReadString(kEdge - 5), std::string(kEdge - 5, 'a'));
  EXPECT_EQ(file.ReadString(20), "aabcdefg");  // joined across the edge, stopped at the CR
  file.ReadLn();
  EXPECT_EQ(file.ReadString(20), "h");
}

TEST(TextFileTest, ReadRunHandsOutTheBufferUpToItsEdge) {
  TempDir temp;
  const std::string head(kEdge - 2, 'a');
  temp.Put("T.TXT", head + "bcd\r");
  const DosDirectory dir(temp.Str());
  TextFile file;
  file.Assign(dir, "T.TXT");
  file.Reset();
  EXPECT_EQ(file.ReadRun(0).size(), 0u);
  EXPECT_EQ(file.ReadRun(kEdge * 2).size(), kEdge);  // the whole buffer, "bc" at its end
  const auto rest = file.ReadRun(kEdge);
  EXPECT_EQ(std::string(rest.begin(), rest.end()), "d");  // the next buffer, up to the CR
  EXPECT_TRUE(file.ReadRun(kEdge).empty());
  EXPECT_EQ(file.ReadChar(), '\r');
  EXPECT_TRUE(file.ReadRun(kEdge).empty());  // at the end
  file.Close();
}

// A line's first character and the run behind it in one span: the CR that starts a line
// is taken with it, a stored 26 too, the span stops at the next CR, at `max_chars` and at
// the buffer's edge (where ReadRun goes on), and behind the last byte it is a lone 26.
TEST(TextFileTest, ReadCharAndRunTakesTheFirstCharacterWithTheRunBehindIt) {
  TempDir temp;
  const std::string head(kEdge - 3, 'a');
  temp.Put("T.TXT", head +
                        "\rbcd\r\x1a"
                        "ef");
  const DosDirectory dir(temp.Str());
  TextFile file;
  file.Assign(dir, "T.TXT");
  file.Reset();
  const auto text = [](std::span<const std::uint8_t> run) {
    return Shown(std::string(run.begin(), run.end()));
  };
  EXPECT_EQ(text(file.ReadCharAndRun(5)), "aaaaa");         // at most max_chars
  EXPECT_EQ(file.ReadCharAndRun(kEdge).size(), kEdge - 8);  // up to the CR
  EXPECT_EQ(text(file.ReadCharAndRun(kEdge)), "<0D>bc");    // the buffer's edge
  EXPECT_FALSE(file.Eoln());
  EXPECT_EQ(text(file.ReadRun(kEdge)), "d");
  EXPECT_EQ(text(file.ReadCharAndRun(1)), "<0D>");
  EXPECT_EQ(text(file.ReadCharAndRun(kEdge)), "<1A>ef");  // a stored 26 read first
  EXPECT_TRUE(file.Eof());
  EXPECT_EQ(text(file.ReadCharAndRun(kEdge)), "<1A>");  // behind the end
  EXPECT_EQ(text(file.ReadCharAndRun(kEdge)), "<1A>");
  file.Close();
}

TEST(TextFileTest, WritesAndAppendsWithCrLf) {
  TempDir temp;
  const DosDirectory dir(temp.Str());
  TextFile file;
  file.Assign(dir, "OUT.TXT");
  file.Rewrite();
  file.Write("ab");
  file.WriteLn("cd");
  file.WriteLn("");
  file.Close();
  EXPECT_EQ(temp.Get("OUT.TXT"), "abcd\r\n\r\n");

  file.Append();
  file.WriteLn("ef");
  file.Close();
  EXPECT_EQ(temp.Get("OUT.TXT"), "abcd\r\n\r\nef\r\n");

  file.Rewrite();  // anew: the old text is gone
  file.Write("x");
  file.Close();
  EXPECT_EQ(temp.Get("OUT.TXT"), "x");
}

TEST(TextFileTest, WritesOfEverySizeArriveWhole) {
  TempDir temp;
  const DosDirectory dir(temp.Str());
  TextFile file;
  file.Assign(dir, "OUT.TXT");
  file.Rewrite();
  std::string expected;
  // Small pieces that cross the buffer's edge many times, one piece larger than the
  // buffer, and pieces of exactly its size.
  for (int i = 0; i < 3000; ++i) {
    const std::string line = "line " + std::to_string(i);
    file.WriteLn(line);
    expected += line + "\r\n";
  }
  const std::string big(3 * kEdge + 7, 'B');
  file.Write(big);
  expected += big;
  const std::string exact(kEdge, 'E');
  file.Write(exact);
  file.Write(exact);
  expected += exact + exact;
  file.Close();
  EXPECT_EQ(temp.Get("OUT.TXT"), expected);
}

TEST(TextFileTest, ListOfManyLinesReadsBack) {
  TempDir temp;
  const DosDirectory dir(temp.Str());
  TextFile file;
  file.Assign(dir, "LIST.TXT");
  file.Rewrite();
  for (int i = 0; i < 2000; ++i) file.WriteLn("KEY" + std::to_string(i) + "    .ZAR");
  file.Close();
  file.Reset();
  int count = 0;
  while (!file.Eof()) {
    ASSERT_EQ(file.ReadString(12), ("KEY" + std::to_string(count) + "    .ZAR").substr(0, 12));
    file.ReadLn();
    ++count;
  }
  EXPECT_EQ(count, 2000);
}

TEST(TextFileTest, WrongModesAndMissingFilesAreRunTimeErrors) {
  TempDir temp;
  temp.Put("IN.TXT", "abc\r\n");
  const DosDirectory dir(temp.Str());

  TextFile never_assigned;
  EXPECT_EQ(RunTimeErrorOf([&] { never_assigned.Reset(); }), platform::error::kFileNotAssigned);
  EXPECT_EQ(RunTimeErrorOf([&] { never_assigned.Rewrite(); }), platform::error::kFileNotAssigned);
  EXPECT_EQ(RunTimeErrorOf([&] { never_assigned.Append(); }), platform::error::kFileNotAssigned);

  TextFile file;
  file.Assign(dir, "IN.TXT");
  EXPECT_EQ(RunTimeErrorOf([&] { file.ReadChar(); }), platform::error::kFileNotOpen);
  EXPECT_EQ(RunTimeErrorOf([&] { file.Eof(); }), platform::error::kFileNotOpen);
  EXPECT_EQ(RunTimeErrorOf([&] { file.Write("x"); }), platform::error::kFileNotOpen);
  EXPECT_EQ(RunTimeErrorOf([&] { file.Close(); }), platform::error::kFileNotOpen);

  file.Reset();
  EXPECT_EQ(RunTimeErrorOf([&] { file.WriteLn("x"); }), platform::error::kNotOpenForOutput);
  file.Close();
  EXPECT_EQ(RunTimeErrorOf([&] { file.Close(); }), platform::error::kFileNotOpen);

  TextFile out;
  out.Assign(dir, "OUT.TXT");
  out.Rewrite();
  EXPECT_EQ(RunTimeErrorOf([&] { out.ReadChar(); }), platform::error::kNotOpenForInput);
  EXPECT_EQ(RunTimeErrorOf([&] { out.ReadLn(); }), platform::error::kNotOpenForInput);
  out.Close();

  TextFile missing;
  missing.Assign(dir, "NONE.TXT");
  EXPECT_EQ(RunTimeErrorOf([&] { missing.Reset(); }), platform::error::kFileNotFound);
  EXPECT_EQ(RunTimeErrorOf([&] { missing.Append(); }), platform::error::kFileNotFound);
  EXPECT_FALSE(temp.Has("NONE.TXT"));
}

}  // namespace
