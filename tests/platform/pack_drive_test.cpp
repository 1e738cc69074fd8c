// The pack drive: short names for long ones, a directory or an archive seen as one DOS
// directory, the pack never written by what the program does, the private layer gone at
// the end (and a dead run's layer at the next start), and the one commit into the pack.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/directory_search.hpp"
#include "platform/dos_directory.hpp"
#include "platform/dos_file.hpp"
#include "platform/pack_drive.hpp"
#include "platform/private_layer.hpp"
#include "platform/short_names.hpp"
#include "tests/support/archive_fixture.hpp"
#include "tests/support/directory_state.hpp"
#include "tests/platform/dos_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using archive_fixture::Item;
using dos_test::TempDir;
using platform::DosDirectory;
using platform::DosFile;
using platform::FileAccess;
using platform::PackDrive;

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string ReadAll(const DosDirectory& dir, std::string_view name) {
  DosFile file;
  file.Open(dir, name, FileAccess::kReadOnly);
  std::string text(static_cast<std::size_t>(file.Size()), '\0');
  file.Read(std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
  return text;
}

void WriteNew(const DosDirectory& dir, std::string_view name, std::string_view text) {
  DosFile file;
  file.Create(dir, name);
  file.Write(Bytes(text));
}

std::vector<std::string> Found(const DosDirectory& dir, std::string_view pattern = "*.*") {
  std::vector<std::string> names;
  platform::DirectorySearch search;
  for (bool found = search.FindFirst(dir, pattern, platform::attribute::kAnyEntry); found;
       found = search.FindNext()) {
    names.push_back(search.Entry().name);
  }
  return names;
}


// Layers go to a directory of the test's own.
class PackDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", layers_.Str().c_str(), 1);
  }
  void TearDown() override { ::unsetenv("TMPDIR"); }
  bool NoLayerLeft() const {
    for (const auto& entry : fs::directory_iterator(layers_.Path())) {
      if (entry.path().filename().string().rfind("zarneview-", 0) == 0) return false;
    }
    return true;
  }

  TempDir layers_{"zarne-layers"};
  TempDir pack_{"zarne-pack"};
};

TEST(ShortNames, LongNamesGetStableAliasesInSortedOrder) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::optional<std::string>> seen;
  };
  const std::vector<Case> cases = {
      {{"ART.ZAR", "low.ans", "LOW.ANS"}, {"ART.ZAR", "LOW~1.ANS", "LOW.ANS"}},
      {{"Sunset over the sea.ans", "sunset at dawn.ans", "sunset.ansi"},
       {"SUNSET~1.ANS", "SUNSET~2.ANS", "SUNSET~3.ANS"}},
      {{"a b+c.tar.gz", ".nfo", "x.Longext", "d\xC3\xA9j\xC3\xA0 vu.asc"},
       {"AB_CTA~1.GZ", "NFO~1", "X~1.LON", "D\x82J\x85VU~1.ASC"}},
      // A short name that is taken already is passed over.
      {{"LONGNA~1.ANS", "long name.ans"}, {"LONGNA~1.ANS", "LONGNA~2.ANS"}},
      // Names no DOS machine could see stay unseen.
      {{"e\x1B[2J.ans", "tab\there.ans", "\xFF\xFE.ans", "\xE2\x86\x90.ans"},
       {std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::DosNamesOf(c.names), c.seen) << c.names.front();
  }
  // Ten and more of one stem: the base gives way to the number.
  std::vector<std::string> many;
  for (int i = 0; i < 12; ++i) many.push_back("picture number " + std::to_string(100 + i) + ".ans");
  const auto seen = platform::DosNamesOf(many);
  EXPECT_EQ(seen[0], "PICTUR~1.ANS");
  EXPECT_EQ(seen[9], "PICTU~10.ANS");
  EXPECT_EQ(seen[11], "PICTU~12.ANS");
}

TEST_F(PackDriveTest, LongNamesAreListedAndOpenedByTheirShortNames) {
  pack_.Put("Sunset over the sea.ans", "sea");
  pack_.Put("sunset at dawn.ans", "dawn");
  pack_.Put("PLAIN.ANS", "plain");
  const DosDirectory dir(std::make_shared<PackDrive>(pack_.Str()));
  std::vector<std::string> names = Found(dir, "*.ANS");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"PLAIN.ANS", "SUNSET~1.ANS", "SUNSET~2.ANS"}));
  // Sorted by bytes: "Sunset over..." before "sunset at...".
  EXPECT_EQ(ReadAll(dir, "sunset~1.ans"), "sea");
  EXPECT_EQ(ReadAll(dir, "SUNSET~2.ANS"), "dawn");
}

// Whatever the program does to the files of a directory pack, the pack stays byte for
// byte, mode for mode and time for time as it was; the work is done in the layer, and
// names held by hard and symbolic links change nothing they lead to.
TEST_F(PackDriveTest, ProgramsWritesGoToTheLayerAndThePackStaysAsItWas) {
  const TempDir outside("zarne-outside");
  outside.Put("victim.txt", "precious");
  pack_.Put("ZARNE.DAT", "database");
  pack_.Put("ART.ZAR", "art");
  pack_.Put("OLD.ZAR", "old");
  fs::create_hard_link(pack_ / "ZARNE.DAT", pack_ / "ZARNE.TMP");
  fs::create_hard_link(outside / "victim.txt", pack_ / "ZARNE2.TMP");
  fs::create_symlink(outside / "victim.txt", pack_ / "ZARNEDB.TMP");
  fs::create_symlink(outside / "gone.txt", pack_ / "ZARNEDB.NEW");
  const auto pack_before = test_support::DirectoryState(pack_.Path());
  const auto outside_before = test_support::DirectoryState(outside.Path());
  {
    const auto drive = std::make_shared<PackDrive>(pack_.Str());
    DosDirectory dir(drive);
    EXPECT_EQ(fs::path(dir.Root()).parent_path(), layers_.Path());
    WriteNew(dir, "ZARNE.TMP", "plain database");
    WriteNew(dir, "zarne2.tmp", "plain news");
    WriteNew(dir, "ZARNEDB.TMP", "records");
    WriteNew(dir, "ZARNEDB.NEW", "encrypted");
    EXPECT_EQ(ReadAll(dir, "ZARNE.TMP"), "plain database");
    DosFile append;
    append.OpenForAppend(dir, "ART.ZAR");
    append.Write(Bytes(" and more"));
    append.Close();
    EXPECT_EQ(ReadAll(dir, "ART.ZAR"), "art and more");
    dir.Erase("OLD.ZAR");
    EXPECT_FALSE(dir.Find("OLD.ZAR"));
    dir.Replace("ZARNEDB.NEW", "ZARNE.DAT");
    EXPECT_EQ(ReadAll(dir, "ZARNE.DAT"), "encrypted");
    dir.Rename("ZARNEDB.TMP", "KEPT.TXT");
    EXPECT_EQ(ReadAll(dir, "KEPT.TXT"), "records");
    dir.Erase("ZARNE.TMP");
    dir.Erase("ZARNE2.TMP");
    EXPECT_FALSE(dir.Find("ZARNE.TMP"));
    // The pack's order, then the layer's own files.
    EXPECT_EQ(Found(dir, "*.ZAR"), std::vector<std::string>{"ART.ZAR"});
    EXPECT_EQ(test_support::DirectoryState(pack_.Path()), pack_before);
  }
  EXPECT_EQ(test_support::DirectoryState(pack_.Path()), pack_before);
  EXPECT_EQ(test_support::DirectoryState(outside.Path()), outside_before);
  EXPECT_TRUE(NoLayerLeft());
}

TEST_F(PackDriveTest, ArchivesOfEachFormatShowTheirRootOrTheirOneTopFolder) {
  struct Case {
    std::string file;
    std::string format;
    std::string filter;
    std::vector<Item> items;
  };
  const std::vector<Item> flat = {{"ART.ZAR", "art"}, {"ZARNE.DAT", "db"}};
  const std::vector<Item> folder = {
      {"PACK", "", AE_IFDIR}, {"PACK/ART.ZAR", "art"}, {"PACK/ZARNE.DAT", "db"}};
  const std::vector<Item> no_folder_entry = {{"PACK/ART.ZAR", "art"}, {"PACK/ZARNE.DAT", "db"}};
  const std::vector<Case> cases = {
      {"flat.zip", "zip", "", flat},           {"folder.zip", "zip", "", folder},
      {"implicit.zip", "zip", "", no_folder_entry}, {"pack.7z", "7zip", "", folder},
      {"pack.tar.gz", "pax", "gzip", folder},  {"pack.tar.xz", "ustar", "xz", flat},
      {"pack.cpio", "cpio", "", flat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    archive_fixture::Write(pack_.File(c.file), c.items, c.format, c.filter);
    const DosDirectory dir(std::make_shared<PackDrive>(pack_.File(c.file)));
    EXPECT_EQ(Found(dir), (std::vector<std::string>{"ART.ZAR", "ZARNE.DAT"}));
    EXPECT_EQ(ReadAll(dir, "art.zar"), "art");
    EXPECT_EQ(ReadAll(dir, "ZARNE.DAT"), "db");
  }
  archive_fixture::WriteLha(pack_.File("pack.lzh"),
                            {{"ART.ZAR", "lha art"}, {"long name.ans", "x"}});
  const DosDirectory lha(std::make_shared<PackDrive>(pack_.File("pack.lzh")));
  EXPECT_EQ(Found(lha), (std::vector<std::string>{"ART.ZAR", "LONGNA~1.ANS"}));
  EXPECT_EQ(ReadAll(lha, "ART.ZAR"), "lha art");
  // A root with a folder and a file is the root itself.
  archive_fixture::Write(pack_.File("mixed.zip"), {{"PACK/ART.ZAR", "a"}, {"TOP.ZAR", "t"}});
  EXPECT_EQ(Found(DosDirectory(std::make_shared<PackDrive>(pack_.File("mixed.zip")))),
            (std::vector<std::string>{"PACK", "TOP.ZAR"}));
}

// Only regular files count, under the last part of their names: absolute names, ".."
// and links reach nothing outside, devices are not listed, and reading the entries
// writes nothing but the layer.
TEST_F(PackDriveTest, HostileArchiveEntriesReachNothingOutside) {
  const TempDir outside("zarne-outside");
  archive_fixture::Write(pack_.File("hostile.tar"),
                         {{"/etc/ABS.ZAR", "absolute"},
                          {"../../UP.ZAR", "up"},
                          {"LINK.ZAR", (outside / "victim").string(), AE_IFLNK},
                          {"HARD.ZAR", "", AE_IFREG, "../../UP.ZAR"},
                          {"DEV.ZAR", "", AE_IFCHR},
                          {"FIFO.ZAR", "", AE_IFIFO}},
                         "pax");
  const DosDirectory dir(std::make_shared<PackDrive>(pack_.File("hostile.tar")));
  EXPECT_EQ(Found(dir), (std::vector<std::string>{"ETC", "UP.ZAR"}));
  EXPECT_EQ(ReadAll(dir, "UP.ZAR"), "up");
  EXPECT_FALSE(dir.Find("LINK.ZAR"));
  EXPECT_FALSE(dir.Find("DEV.ZAR"));
  EXPECT_TRUE(fs::is_empty(outside.Path()));
}

TEST_F(PackDriveTest, BadPathsAndArchivesAreRefusedWithAReason) {
  pack_.Put("notes.txt", "just text, no archive\n");
  pack_.Put("cut.zip", "PK\x03\x04 cut short");
  archive_fixture::Write(pack_.File("secret.zip"), {{"ART.ZAR", "hidden art"}}, "zip", "", "pw");
  for (const std::string name : {"missing", "notes.txt", "cut.zip", "secret.zip"}) {
    SCOPED_TRACE(name);
    try {
      PackDrive drive(pack_.File(name));
      ADD_FAILURE() << "mounted";
    } catch (const platform::PackError& error) {
      EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
    }
  }
  EXPECT_TRUE(NoLayerLeft());
}

// An entry whose size passes the limit ends the program with the drive's exit code and
// a reason, before anything is read out.
TEST_F(PackDriveTest, AnEntryOverTheLimitEndsTheProgram) {
  // A tar header declaring 10 GiB (base-256 size), with no data behind it.
  std::string header(512, '\0');
  header.replace(0, 7, "BIG.ZAR");
  header.replace(100, 7, "0000644");
  header[124] = static_cast<char>(0x80);
  const std::uint64_t size = 10ull << 30;
  for (std::size_t i = 0; i < 8; ++i) header[135 - i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  header.replace(136, 11, "00000000000");
  header[156] = '0';
  header.replace(257, 6, std::string("ustar\0", 6));
  header.replace(263, 2, "00");
  header.replace(148, 8, "        ");
  unsigned sum = 0;
  for (const char c : header) sum += static_cast<std::uint8_t>(c);
  char checksum[8];
  std::snprintf(checksum, sizeof checksum, "%06o", sum);
  header.replace(148, 7, std::string(checksum, 6) + '\0');
  pack_.Put("big.tar", header + std::string(4096, '\0'));
  const auto drive = std::make_shared<PackDrive>(pack_.File("big.tar"));
  const DosDirectory dir(drive);
  EXPECT_EQ(Found(dir), std::vector<std::string>{"BIG.ZAR"});
  try {
    ReadAll(dir, "BIG.ZAR");
    ADD_FAILURE() << "read out";
  } catch (const platform::ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, platform::kExitPackFailure);
  }
  EXPECT_NE(drive->Failure().find("larger than the limit"), std::string::npos) << drive->Failure();
  EXPECT_TRUE(fs::is_empty(dir.Root()));
}

// A crowd of entries lists whole, in the archive's order.
TEST_F(PackDriveTest, AHundredThousandEntriesAreListed) {
  std::vector<Item> items;
  constexpr int kEntries = 100000;
  items.reserve(kEntries);
  for (int i = 0; i < kEntries; ++i) items.emplace_back("F" + std::to_string(1000000 + i) + ".ZAR");
  archive_fixture::Write(pack_.File("crowd.zip"), items);
  const DosDirectory dir(std::make_shared<PackDrive>(pack_.File("crowd.zip")));
  const std::vector<std::string> names = Found(dir, "*.ZAR");
  ASSERT_EQ(names.size(), static_cast<std::size_t>(kEntries));
  EXPECT_EQ(names.front(), "F1000000.ZAR");
  EXPECT_EQ(names.back(), "F1099999.ZAR");
}

TEST_F(PackDriveTest, LayersOfDeadRunsGoAtTheNextStartAndLiveOnesStay) {
  const auto make_layer = [&](const std::string& name) {
    fs::create_directory(layers_ / name);
    fs::permissions(layers_ / name, fs::perms::owner_all);
    std::ofstream(layers_ / name / "ZARNE.TMP") << "plain";
  };
  // A process id that runs no process: far above any kernel's limit.
  make_layer("zarneview-2147483000-dead01");
  make_layer("zarneview-" + std::to_string(::getppid()) + "-alive1");
  {
    const platform::PrivateLayer layer;
    EXPECT_FALSE(fs::exists(layers_ / "zarneview-2147483000-dead01"));
    EXPECT_TRUE(fs::exists(layers_ / ("zarneview-" + std::to_string(::getppid()) + "-alive1")));
    std::ofstream(layer.Path() + "/ZARNE2.TMP") << "news";
    platform::RemoveLayerNow();
    EXPECT_FALSE(fs::exists(layer.Path()));
  }
}

TEST_F(PackDriveTest, CommitPutsTheNewFileInPlaceWithTheOldPermissions) {
  pack_.Put("ZARNE.DAT", "old database");
  fs::permissions(pack_ / "ZARNE.DAT", fs::perms(0600));
  {
    const auto drive = std::make_shared<PackDrive>(pack_.Str());
    DosDirectory dir(drive);
    WriteNew(dir, "ZARNEDB.NEW", "new database");
    dir.Replace("ZARNEDB.NEW", "ZARNE.DAT");
    EXPECT_EQ(pack_.Get("ZARNE.DAT"), "old database");
    EXPECT_TRUE(drive->WhyNotWritable().empty());
    EXPECT_TRUE(drive->CommitFile("ZARNE.DAT"));
  }
  EXPECT_EQ(pack_.Get("ZARNE.DAT"), "new database");
  EXPECT_EQ(fs::status(pack_ / "ZARNE.DAT").permissions(), fs::perms(0600));
  EXPECT_EQ(test_support::DirectoryState(pack_.Path()).size(), 1u) << "a temporary file was left";
  archive_fixture::Write(pack_.File("pack.zip"), {{"ZARNE.DAT", "db"}});
  EXPECT_FALSE(PackDrive(pack_.File("pack.zip")).WhyNotWritable().empty());
  EXPECT_TRUE(NoLayerLeft());
}

// A commit removes the new files that killed commits left beside the database, and only
// those: the right shape of name, a regular file of this user, its lock free. Whatever
// else stands there (a file whose lock a live commit holds, another user's, another shape,
// a link or a folder) stays as it is.
TEST_F(PackDriveTest, ACommitRemovesOnlyLeftoversProvablyOfDeadCommits) {
  struct Case {
    std::string what;
    std::string name;
    bool removed;
    enum class Kind : std::uint8_t { kFile, kLocked, kOtherOwner, kLink, kFolder } kind =
        Kind::kFile;
  };
  using Kind = Case::Kind;
  const std::vector<Case> cases = {
      {"a dead commit's", ".ZARNE.DAT.123456.new", true},
      {"another dead commit's", ".ZARNE.DAT.000000.new", true},
      {"a live commit's (locked)", ".ZARNE.DAT.234567.new", false, Kind::kLocked},
      {"another user's", ".ZARNE.DAT.345678.new", false, Kind::kOtherOwner},
      {"a link", ".ZARNE.DAT.456789.new", false, Kind::kLink},
      {"a folder", ".ZARNE.DAT.567890.new", false, Kind::kFolder},
      {"five digits", ".ZARNE.DAT.12345.new", false},
      {"seven digits", ".ZARNE.DAT.1234567.new", false},
      {"a letter among the digits", ".ZARNE.DAT.12345x.new", false},
      {"no leading dot", "ZARNE.DAT.123456.new", false},
      {"another end", ".ZARNE.DAT.123456.old", false},
      {"another file's", ".ZARNE.TRN.123456.new", false},
      {"the name in another case", ".zarne.dat.123456.new", false},
  };
  pack_.Put("ZARNE.DAT", "old database");
  pack_.Put("outside", "a link's target");
  // Only root can give a file away.
  const auto applies = [](const Case& c) {
    return c.kind != Kind::kOtherOwner || ::geteuid() == 0;
  };
  std::vector<int> locks;
  for (const Case& c : cases) {
    if (!applies(c)) continue;
    const fs::path at = pack_ / c.name;
    switch (c.kind) {
      case Kind::kLink: fs::create_symlink(pack_ / "outside", at); break;
      case Kind::kFolder: fs::create_directory(at); break;
      default: pack_.Put(c.name, "left over");
    }
    if (c.kind == Kind::kOtherOwner) {
      ASSERT_EQ(::chown(at.c_str(), 65534, 65534), 0);
    }
    if (c.kind == Kind::kLocked) {
      locks.push_back(::open(at.c_str(), O_RDONLY | O_CLOEXEC));
      ASSERT_EQ(::flock(locks.back(), LOCK_EX | LOCK_NB), 0);
    }
  }
  {
    const auto drive = std::make_shared<PackDrive>(pack_.Str());
    DosDirectory dir(drive);
    WriteNew(dir, "ZARNEDB.NEW", "new database");
    dir.Replace("ZARNEDB.NEW", "ZARNE.DAT");
    EXPECT_TRUE(drive->CommitFile("ZARNE.DAT"));
  }
  for (const int fd : locks) ::close(fd);
  EXPECT_EQ(pack_.Get("ZARNE.DAT"), "new database");
  for (const Case& c : cases) {
    if (applies(c)) {
      EXPECT_EQ(pack_.Has(c.name), !c.removed) << c.what << ": " << c.name;
    }
  }
  EXPECT_EQ(pack_.Get("outside"), "a link's target");
  // The commit's own new file took the database's name: nothing else is new.
  std::size_t kept = 0;
  for (const Case& c : cases) kept += applies(c) && !c.removed ? 1 : 0;
  EXPECT_EQ(pack_.Names().size(), kept + 2);
  EXPECT_TRUE(NoLayerLeft());
}

}  // namespace
