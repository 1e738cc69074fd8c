// DOS names on a Linux file system (code page 437 stored as UTF-8, case-insensitive
// lookups), creates that never follow symbolic links, erase, rename and replace, files of
// records, and the DOS numbers of failures.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos_directory.hpp"
#include "platform/dos_file.hpp"
#include "platform/record_file.hpp"
#include "platform/text_file.hpp"
#include "tests/platform/dos_test_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace error = platform::error;
using dos_test::RunTimeErrorOf;
using dos_test::TempDir;
using platform::DosDirectory;
using platform::DosFile;
using platform::FileAccess;
using platform::RecordFile;
using platform::TextFile;

std::vector<std::string> EntryNames(const TempDir& temp) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(temp.Path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadAll(const DosDirectory& dir, std::string_view name) {
  DosFile file;
  file.Open(dir, name, FileAccess::kReadOnly);
  std::string text(static_cast<std::size_t>(file.Size()), '\0');
  file.Read(std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
  return text;
}

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Root bypasses permission bits; the tests of read-only files need an ordinary user.
bool PermissionsApply() { return ::geteuid() != 0; }

TEST(DosNamesTest, ListFileNameIsStoredAsUtf8AndFoundInAnyCase) {
  TempDir temp;
  const DosDirectory dir(temp.Str());
  TextFile list;
  list.Assign(dir, "ZARNE000.\xC2mp");
  list.Rewrite();
  list.WriteLn("KEY");
  list.Close();
  EXPECT_EQ(EntryNames(temp), std::vector<std::string>{"ZARNE000.\u252Cmp"});

  list.Assign(dir, "zarne000.\xC2MP");  // other ASCII case, same code page 437 byte
  list.Reset();
  EXPECT_EQ(list.ReadString(12), "KEY");
  list.Close();
  DosDirectory(temp.Str()).Erase("Zarne000.\xC2Mp");
  EXPECT_TRUE(EntryNames(temp).empty());
}

TEST(DosNamesTest, EveryOperationUsesTheEntryUnderAnotherCase) {
  struct Case {
    const char* title;
    std::function<void(DosDirectory&)> action;
    std::vector<std::string> names_after;
    std::string content_after;  // of the one entry left, if any
  };
  const std::vector<Case> cases = {
      {"open reads it",
       [](DosDirectory& d) { EXPECT_EQ(ReadAll(d, "ART.ZAR"), "old"); },
       {"Art.Zar"},
       "old"},
      {"create cuts it",
       [](DosDirectory& d) {
         DosFile f;
         f.Create(d, "art.zar");
         f.Write(Bytes("new"));
       },
       {"Art.Zar"},
       "new"},
      {"append extends it",
       [](DosDirectory& d) {
         DosFile f;
         f.OpenForAppend(d, "aRT.zAR");
         f.Write(Bytes("+"));
       },
       {"Art.Zar"},
       "old+"},
      {"erase removes it", [](DosDirectory& d) { d.Erase("ART.ZAR"); }, {}, ""},
      {"rename moves it",
       [](DosDirectory& d) { d.Rename("art.ZAR", "NEW.ZAR"); },
       {"NEW.ZAR"},
       "old"},
      {"rename may change the case only",
       [](DosDirectory& d) { d.Rename("ART.ZAR", "ART.ZAR"); },
       {"ART.ZAR"},
       "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir temp;
    temp.Put("Art.Zar", "old");
    DosDirectory dir(temp.Str());
    c.action(dir);
    EXPECT_EQ(EntryNames(temp), c.names_after);
    if (!c.names_after.empty()) {
      EXPECT_EQ(temp.Get(c.names_after[0]), c.content_after);
    }
  }
}

TEST(DosNamesTest, ExactSpellingWinsOverAnotherCase) {
  TempDir temp;
  temp.Put("a.zar", "lower");
  temp.Put("A.ZAR", "upper");
  const DosDirectory dir(temp.Str());
  EXPECT_EQ(ReadAll(dir, "a.zar"), "lower");
  EXPECT_EQ(ReadAll(dir, "A.ZAR"), "upper");
}

TEST(DosNamesTest, NamesOutsideTheDirectoryNameNothing) {
  TempDir outer;
  outer.Put("SECRET.TXT", "secret");
  fs::create_directory(outer / "pack");
  const DosDirectory dir((outer / "pack").string());
  for (const std::string_view name : {"../SECRET.TXT", "..\\SECRET.TXT", "..", ".", ""}) {
    SCOPED_TRACE(std::string(name));
    EXPECT_FALSE(dir.Find(name).has_value());
    DosFile file;
    EXPECT_EQ(RunTimeErrorOf([&] { file.Open(dir, name, FileAccess::kReadOnly); }),
              error::kFileNotFound);
    EXPECT_EQ(RunTimeErrorOf([&] { file.Create(dir, name); }), error::kPathNotFound);
  }
  EXPECT_EQ(outer.Get("SECRET.TXT"), "secret");
  EXPECT_TRUE(fs::is_empty(outer / "pack"));
}

// Each way of creating or writing a file, on a name whose entry is a symbolic link.
const std::vector<
    std::pair<const char*, std::function<void(const DosDirectory&, std::string_view)>>>
    kCreates = {
        {"DosFile::Create",
         [](const DosDirectory& d, std::string_view n) { DosFile().Create(d, n); }},
        {"TextFile::Rewrite",
         [](const DosDirectory& d, std::string_view n) {
           TextFile f;
           f.Assign(d, n);
           f.Rewrite();
           f.Write("overwritten");
           f.Close();
         }},
        {"RecordFile::Rewrite",
         [](const DosDirectory& d, std::string_view n) {
           RecordFile f(1);
           f.Assign(d, n);
           f.Rewrite();
         }},
        {"TextFile::Append",
         [](const DosDirectory& d, std::string_view n) {
           TextFile f;
           f.Assign(d, n);
           f.Append();
           f.Write("added");
           f.Close();
         }},
        {"DosFile::Open for writing",
         [](const DosDirectory& d, std::string_view n) {
           DosFile().Open(d, n, FileAccess::kReadWrite);
         }},
};

TEST(SymbolicLinksTest, NoCreateOrWriteGoesThroughALink) {
  for (const auto& [title, create_through] : kCreates) {
    const auto& create = create_through;  // a lambda can't capture a structured binding in C++20
    for (const char* link_name : {"ZARNE.TMP", "zarne.tmp"}) {
      SCOPED_TRACE(std::string(title) + " on " + link_name);
      TempDir elsewhere;
      elsewhere.Put("PRECIOUS.DAT", "precious");
      TempDir temp;
      fs::create_symlink(elsewhere / "PRECIOUS.DAT", temp / link_name);
      const DosDirectory dir(temp.Str());
      EXPECT_EQ(RunTimeErrorOf([&] { create(dir, "ZARNE.TMP"); }), error::kAccessDenied);
      EXPECT_EQ(elsewhere.Get("PRECIOUS.DAT"), "precious");
      EXPECT_TRUE(fs::is_symlink(temp / link_name));
    }
  }
}

TEST(SymbolicLinksTest, CreateOnALinkToNowhereMakesNothing) {
  TempDir elsewhere;
  TempDir temp;
  fs::create_symlink(elsewhere / "MADE.DAT", temp / "ZARNE.TMP");
  const DosDirectory dir(temp.Str());
  EXPECT_EQ(RunTimeErrorOf([&] { DosFile().Create(dir, "ZARNE.TMP"); }), error::kAccessDenied);
  EXPECT_FALSE(elsewhere.Has("MADE.DAT"));
}

TEST(SymbolicLinksTest, ReadingFollowsALink) {
  TempDir elsewhere;
  elsewhere.Put("ART.TXT", "art");
  TempDir temp;
  fs::create_symlink(elsewhere / "ART.TXT", temp / "LINKED.ZAR");
  EXPECT_EQ(ReadAll(DosDirectory(temp.Str()), "linked.zar"), "art");
}

TEST(SymbolicLinksTest, EraseRemovesTheLinkAndKeepsItsTarget) {
  TempDir elsewhere;
  elsewhere.Put("PRECIOUS.DAT", "precious");
  TempDir temp;
  fs::create_symlink(elsewhere / "PRECIOUS.DAT", temp / "zarne.tmp");
  DosDirectory dir(temp.Str());
  dir.Erase("ZARNE.TMP");
  EXPECT_FALSE(temp.Has("zarne.tmp"));
  EXPECT_EQ(elsewhere.Get("PRECIOUS.DAT"), "precious");
}

TEST(DosFilesTest, CreateCutsALeftoverFileToNothing) {
  TempDir temp;
  temp.Put("ZARNE.TMP", std::string(5000, 'L'));
  const DosDirectory dir(temp.Str());
  RecordFile file(1);
  file.Assign(dir, "ZARNE.TMP");
  file.Rewrite();
  EXPECT_EQ(file.SizeInBytes(), 0u);
  file.BlockWrite(Bytes("fresh"));
  file.Close();
  EXPECT_EQ(temp.Get("ZARNE.TMP"), "fresh");
}

TEST(DosFilesTest, ReplacePutsTheNewFileInTheOldOnesPlace) {
  TempDir elsewhere;
  elsewhere.Put("PRECIOUS.DAT", "precious");
  struct Case {
    const char* title;
    std::function<void(const TempDir&)> before;
    std::string target_entry;
  };
  const std::vector<Case> cases = {
      {"target missing", [](const TempDir&) {}, "ZARNE.DAT"},
      {"target there", [](const TempDir& t) { t.Put("ZARNE.DAT", "old"); }, "ZARNE.DAT"},
      {"target under another case", [](const TempDir& t) { t.Put("zarne.dat", "old"); },
       "zarne.dat"},
      {"target a link",
       [&](const TempDir& t) { fs::create_symlink(elsewhere / "PRECIOUS.DAT", t / "ZARNE.DAT"); },
       "ZARNE.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir temp;
    c.before(temp);
    DosDirectory dir(temp.Str());
    RecordFile file(1);
    file.Assign(dir, "ZARNE.TMP");
    file.Rewrite();
    file.BlockWrite(Bytes("new"));
    file.Sync();
    file.Close();
    dir.Replace("ZARNE.TMP", "ZARNE.DAT");
    EXPECT_EQ(EntryNames(temp), std::vector<std::string>{c.target_entry});
    EXPECT_FALSE(fs::is_symlink(temp / c.target_entry));
    EXPECT_EQ(temp.Get(c.target_entry), "new");
  }
  EXPECT_EQ(elsewhere.Get("PRECIOUS.DAT"), "precious");
}

TEST(DosFilesTest, FailuresCarryTheirDosNumbers) {
  TempDir temp;
  temp.Put("THERE.TXT", "there");
  temp.Put("OTHER.TXT", "other");
  fs::create_directory(temp / "SUB");
  ASSERT_EQ(::mkfifo((temp / "PIPE.ZAR").c_str(), 0600), 0);
  DosDirectory dir(temp.Str());
  DosFile file;
  RecordFile records(4);
  RecordFile never_assigned(4);
  const struct {
    const char* title;
    std::function<void()> action;
    int number;
  } cases[] = {
      {"open missing", [&] { file.Open(dir, "NONE.TXT", FileAccess::kReadOnly); }, 2},
      {"append missing", [&] { file.OpenForAppend(dir, "NONE.TXT"); }, 2},
      {"erase missing", [&] { dir.Erase("NONE.TXT"); }, 2},
      {"rename missing", [&] { dir.Rename("NONE.TXT", "NEW.TXT"); }, 2},
      {"replace missing", [&] { dir.Replace("NONE.TXT", "THERE.TXT"); }, 2},
      {"rename onto a file", [&] { dir.Rename("THERE.TXT", "other.txt"); }, 5},
      {"open a directory", [&] { file.Open(dir, "sub", FileAccess::kReadOnly); }, 5},
      {"create a directory", [&] { file.Create(dir, "SUB"); }, 5},
      {"erase a directory", [&] { dir.Erase("SUB"); }, 5},
      {"open a pipe (no wait)", [&] { file.Open(dir, "PIPE.ZAR", FileAccess::kReadOnly); }, 5},
      {"create on a pipe", [&] { file.Create(dir, "PIPE.ZAR"); }, 5},
      {"close a closed file", [&] { file.Close(); }, 103},
      {"read a closed file",
       [&] {
         std::array<std::uint8_t, 1> b{};
         file.Read(b);
       },
       103},
      {"size of a closed file", [&] { file.Size(); }, 103},
      {"record file never assigned", [&] { never_assigned.Reset(); }, 102},
      {"record file not open", [&] { records.SizeInBytes(); }, 103},
      {"record file closed twice", [&] { records.Close(); }, 103},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(RunTimeErrorOf(c.action), c.number);
  }
  EXPECT_EQ(temp.Get("THERE.TXT"), "there");
  EXPECT_EQ(temp.Get("OTHER.TXT"), "other");
  EXPECT_TRUE(fs::is_directory(temp / "SUB"));
}

TEST(DosFilesTest, ReadingAFileForWritingAndTheOtherWayRoundAreErrors) {
  TempDir temp;
  temp.Put("F.BIN", "data");
  const DosDirectory dir(temp.Str());
  DosFile file;
  std::array<std::uint8_t, 4> buffer{};
  file.Open(dir, "F.BIN", FileAccess::kReadOnly);
  EXPECT_EQ(RunTimeErrorOf([&] { file.Write(Bytes("x")); }), error::kNotOpenForOutput);
  file.Open(dir, "F.BIN", FileAccess::kWriteOnly);  // the open file is closed first
  EXPECT_EQ(RunTimeErrorOf([&] { file.Read(buffer); }), error::kNotOpenForInput);
  file.Close();
  EXPECT_EQ(temp.Get("F.BIN"), "data");
}

TEST(DosFilesTest, ErrnoValuesMapToDosNumbers) {
  const struct {
    int errno_value;
    int number;
  } cases[] = {
      {ENOENT, 2}, {ENOTDIR, 3},  {EMFILE, 4},   {ENFILE, 4},  {EACCES, 5},  {EPERM, 5},
      {ELOOP, 5},  {EISDIR, 5},   {EEXIST, 5},   {EROFS, 150}, {ENXIO, 152}, {ENODEV, 152},
      {EIO, 162},  {ENOSPC, 101}, {EDQUOT, 101}, {EFBIG, 101},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.errno_value);
    EXPECT_EQ(platform::DosErrorOfErrno(c.errno_value), c.number);
    EXPECT_EQ(platform::DosErrorOfErrno(c.errno_value, error::kDiskRead), c.number);
  }
  // What has no DOS meaning is the failure of the operation itself.
  EXPECT_EQ(platform::DosErrorOfErrno(EINVAL, error::kDiskRead), error::kDiskRead);
  EXPECT_EQ(platform::DosErrorOfErrno(EINVAL, error::kDiskWrite), error::kDiskWrite);
}

TEST(RecordFileTest, WholeRecordsOnlyAndAShortLastPiece) {
  TempDir temp;
  temp.Put("R.DAT", "AAAABBBBCC");  // two records of 4 and a piece of 2
  const DosDirectory dir(temp.Str());
  RecordFile file(4);
  file.Assign(dir, "R.DAT");
  file.Reset();
  EXPECT_EQ(file.SizeInBytes(), 10u);
  EXPECT_FALSE(file.Eof());

  std::array<std::uint8_t, 4> record{};
  file.ReadRecord(record);
  EXPECT_EQ(std::string(record.begin(), record.end()), "AAAA");

  std::array<std::uint8_t, 12> block{};
  block.fill('.');
  EXPECT_EQ(file.BlockRead(block), 1u);  // room for three, one whole record left
  EXPECT_EQ(std::string(block.begin(), block.end()), "BBBB........");
  EXPECT_TRUE(file.Eof());
  EXPECT_EQ(file.PositionInBytes(), 8u);
  EXPECT_EQ(file.BlockRead(block), 0u);
  EXPECT_EQ(RunTimeErrorOf([&] { file.ReadRecord(record); }), error::kDiskRead);
  file.Close();
}

TEST(RecordFileTest, BytesWrittenReadBack) {
  TempDir temp;
  const DosDirectory dir(temp.Str());
  RecordFile file(1);
  file.Assign(dir, "B.DAT");
  file.Rewrite();
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  file.BlockWrite(Bytes(all));
  file.Sync();
  EXPECT_EQ(file.SizeInBytes(), 256u);
  file.Close();
  EXPECT_EQ(temp.Get("B.DAT"), all);

  file.Reset();
  std::array<std::uint8_t, 200> buffer{};
  EXPECT_EQ(file.BlockRead(buffer), 200u);
  EXPECT_FALSE(file.Eof());
  EXPECT_EQ(file.BlockRead(buffer), 56u);
  EXPECT_TRUE(file.Eof());
  EXPECT_EQ(buffer[55], 255);
  EXPECT_EQ(RunTimeErrorOf([&] { file.BlockWrite(Bytes("x")); }), error::kNotOpenForOutput);
  file.Close();
}

TEST(RecordFileTest, ReadOnlyFileOpensForReadingOnly) {
  TempDir temp;
  temp.Put("RO.DAT", "ABCD");
  fs::permissions(temp / "RO.DAT", fs::perms::owner_read | fs::perms::group_read);
  const DosDirectory dir(temp.Str());
  RecordFile file(2);
  file.Assign(dir, "ro.dat");
  file.Reset();  // read-only by default
  std::array<std::uint8_t, 4> buffer{};
  EXPECT_EQ(file.BlockRead(buffer), 2u);
  file.Close();
  if (PermissionsApply()) {
    EXPECT_EQ(RunTimeErrorOf([&] { file.Reset(FileAccess::kReadWrite); }), error::kAccessDenied);
    EXPECT_EQ(RunTimeErrorOf([&] { file.Rewrite(); }), error::kAccessDenied);
    EXPECT_EQ(temp.Get("RO.DAT"), "ABCD");
  }
}

}  // namespace
