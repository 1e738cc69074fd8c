// The pack drive: short names for long ones, a directory or an archive seen as one DOS
// directory, the pack never written by what the program does, the private layer (reached
// through its descriptor only, in a safe place, gone at the end, and a dead run's layer
// at the next start, but nothing else), and the one commit into the pack.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/cp437.hpp"
#include "platform/directory_search.hpp"
#include "platform/dos_directory.hpp"
#include "platform/dos_file.hpp"
#include "platform/pack_drive.hpp"
#include "platform/private_layer.hpp"
#include "platform/short_names.hpp"
#include "tests/platform/dos_test_support.hpp"
#include "tests/support/archive_fixture.hpp"
#include "tests/support/directory_state.hpp"
#include "tests/support/layers.hpp"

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

std::vector<std::string> NamesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The layer of a run killed without a chance to clean up (ended by _exit), with a file in
// it; its path.
std::string LayerOfAKilledRun() {
  int report[2];
  if (::pipe(report) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    const platform::PrivateLayer layer;
    const int file = ::openat(layer.Fd(), "ZARNE.TMP", O_WRONLY | O_CREAT | O_EXCL, 0600);
    const bool written = file >= 0 && ::write(file, "plain", 5) == 5 &&
                         ::write(report[1], layer.Path().data(), layer.Path().size()) > 0;
    ::_exit(written ? 0 : 1);
  }
  ::close(report[1]);
  std::string path;
  char buffer[512];
  for (ssize_t n = 0; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) {
    path.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? path : std::string();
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
    const auto left = test_support::LayersUnder(layers_.Path());
    for (const auto& name : left) ADD_FAILURE() << "left: " << name;
    return left.empty();
  }
  // Where this user's layers go.
  fs::path UserDirectory() const { return layers_ / ("zarneview-" + std::to_string(::geteuid())); }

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
    EXPECT_EQ(fs::path(drive->LayerPath()).parent_path(), UserDirectory());
    WriteNew(dir, "ZARNE.TMP", "plain database");
    EXPECT_EQ(fs::status(drive->LayerPath() + "/ZARNE.TMP").permissions(), fs::perms(0600));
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

// A directory lists in the byte order of its names (UTF-8 as stored), whatever order they
// were made in and the file system keeps them in; a listing order given (the web page's
// ZIP order) puts its names first. The DOS names stay the same in either order.
TEST_F(PackDriveTest, ADirectoryListsInTheByteOrderOfItsNames) {
  const std::vector<std::string> made = {"zeta.ans", "B.ANS", "\xC3\x84rger.ans", "a.ans", "9.zar",
                                         "_x.asc",   "A.ANS", "10.zar",           "sub"};
  for (const std::string& name : made) {
    if (name == "sub") {
      fs::create_directory(pack_ / name);
    } else {
      pack_.Put(name, "x");
    }
  }
  const auto listed = [](PackDrive& drive) {
    std::vector<std::pair<std::string, std::string>> names;  // host name, DOS name
    for (const platform::DriveEntry& entry : drive.Entries()) {
      names.emplace_back(entry.host_name, entry.dos_name);
    }
    return names;
  };
  PackDrive drive(pack_.Str());
  const std::vector<std::pair<std::string, std::string>> sorted = {
      {"10.zar", "10.ZAR"}, {"9.zar", "9.ZAR"},       {"A.ANS", "A.ANS"},
      {"B.ANS", "B.ANS"},   {"_x.asc", "_X.ASC"},     {"a.ans", "A~1.ANS"},
      {"sub", "SUB"},       {"zeta.ans", "ZETA.ANS"}, {"\xC3\x84rger.ans", "\x8ERGER.ANS"}};
  EXPECT_EQ(listed(drive), sorted);

  drive.SetListingOrder({"zeta.ans", "not here.ans", "a.ans"});
  std::vector<std::pair<std::string, std::string>> given = {sorted[7], sorted[5]};
  for (const auto& entry : sorted) {
    if (entry != sorted[7] && entry != sorted[5]) given.push_back(entry);
  }
  EXPECT_EQ(listed(drive), given);
  EXPECT_EQ(Found(DosDirectory(std::make_shared<PackDrive>(pack_.Str())), "*.ANS"),
            (std::vector<std::string>{"A.ANS", "B.ANS", "A~1.ANS", "ZETA.ANS", "\x8ERGER.ANS"}));
}

// A directory that changes is listed again; an entry copied from the listing before still
// reads its names (the drive keeps them), and the new listing sees the change.
TEST_F(PackDriveTest, ACopiedEntryKeepsItsNamesWhenTheDirectoryIsListedAgain) {
  pack_.Put("a long name of a piece.ans", "piece");
  PackDrive drive(pack_.Str());
  const platform::DriveEntry copy = drive.Entries().at(0);
  pack_.Put("another.ans", "more");
  struct timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 5, 0}};
  ::utimensat(AT_FDCWD, pack_.Str().c_str(), later, 0);
  ASSERT_EQ(drive.Entries().size(), 2u);
  EXPECT_EQ(copy.host_name, "a long name of a piece.ans");
  EXPECT_EQ(copy.dos_name, "ALONGN~1.ANS");
  EXPECT_EQ(drive.ReadableEntry(copy).name, pack_.Str() + "/a long name of a piece.ans");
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
      {"flat.zip", "zip", "", flat},
      {"folder.zip", "zip", "", folder},
      {"implicit.zip", "zip", "", no_folder_entry},
      {"pack.7z", "7zip", "", folder},
      {"pack.tar.gz", "pax", "gzip", folder},
      {"pack.tar.xz", "ustar", "xz", flat},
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
  EXPECT_EQ(NamesIn(drive->LayerPath()), std::vector<std::string>{platform::kLayerMarkerName});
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

// A start removes the layers of dead runs (the marker there, the lock free) and nothing
// else: not a live run's layer, not a directory it did not make, nothing beside the
// user's directory, however the names look (a process id of ten and more digits
// included). RemoveLayerNow() then takes the run's own layers and leaves the rest.
TEST_F(PackDriveTest, AStartRemovesTheLayersOfDeadRunsAndNothingElse) {
  const std::string dead = LayerOfAKilledRun();
  ASSERT_FALSE(dead.empty());
  ASSERT_TRUE(fs::exists(fs::path(dead) / "ZARNE.TMP"));
  auto live = std::make_unique<platform::PrivateLayer>();
  std::ofstream(live->Path() + "/ZARNE.TMP") << "plain";
  std::vector<fs::path> kept;
  for (const fs::path& parent : {UserDirectory(), layers_.Path()}) {
    const std::string prefix = parent == UserDirectory() ? "" : "zarneview-";
    for (const std::string id : {"99999", "2147483648", "9999999999", "99999999999999999999"}) {
      kept.push_back(parent / (prefix + id + "-notes"));
    }
  }
  for (const fs::path& dir : kept) {
    fs::create_directory(dir);
    fs::permissions(dir, fs::perms::owner_all);
    std::ofstream(dir / "notes.txt") << "mine";
  }
  {
    const platform::PrivateLayer next;
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_EQ(Contents(live->Path() + "/ZARNE.TMP"), "plain");
    for (const fs::path& dir : kept) EXPECT_EQ(Contents(dir / "notes.txt"), "mine") << dir;
    platform::RemoveLayerNow();
    EXPECT_FALSE(fs::exists(next.Path()));
    EXPECT_FALSE(fs::exists(live->Path()));
  }
  live.reset();
  EXPECT_TRUE(fs::is_directory(UserDirectory()));
  for (const fs::path& dir : kept) EXPECT_EQ(Contents(dir / "notes.txt"), "mine") << dir;
}

// The layer's files are reached through its descriptor only: with the layer's directory
// renamed and a link to a directory elsewhere in its place, what the program writes, and
// what it reads out of an archive, still goes to the layer, and nothing reaches the other
// directory.
TEST_F(PackDriveTest, TheLayersFilesStayInItWhenItsPathLeadsElsewhere) {
  const TempDir elsewhere("zarne-elsewhere");
  archive_fixture::Write(pack_.File("pack.zip"), {{"ART.ZAR", "art"}});
  const auto drive = std::make_shared<PackDrive>(pack_.File("pack.zip"));
  DosDirectory dir(drive);
  const fs::path layer = drive->LayerPath();
  const fs::path moved = layer.string() + "-moved";
  fs::rename(layer, moved);
  fs::create_directory_symlink(elsewhere.Path(), layer);
  WriteNew(dir, "ZARNE.TMP", "plain database");
  WriteNew(dir, "ZARNE2.TMP", "plain news");
  dir.Rename("ZARNE2.TMP", "NEWS.TMP");
  dir.Replace("NEWS.TMP", "ZARNE.TMP");
  EXPECT_EQ(ReadAll(dir, "ART.ZAR"), "art");
  EXPECT_EQ(ReadAll(dir, "zarne.tmp"), "plain news");
  EXPECT_EQ(Found(dir), (std::vector<std::string>{"ART.ZAR", "ZARNE.TMP"}));
  EXPECT_TRUE(fs::is_empty(elsewhere.Path()));
  EXPECT_EQ(NamesIn(moved),
            (std::vector<std::string>{platform::kLayerMarkerName, "ART.ZAR", "ZARNE.TMP"}));
  fs::remove(layer);
  fs::rename(moved, layer);
}

// The marker has no DOS name: no search lists it and no name reaches it.
TEST_F(PackDriveTest, TheLayersMarkerIsNeverSeen) {
  EXPECT_EQ(platform::Utf8ToCp437(platform::kLayerMarkerName), std::nullopt);
  const auto drive = std::make_shared<PackDrive>(pack_.Str());
  DosDirectory dir(drive);
  ASSERT_TRUE(fs::exists(fs::path(drive->LayerPath()) / platform::kLayerMarkerName));
  EXPECT_TRUE(Found(dir).empty());
  for (const std::string name :
       {".zarneview", ".ZARNEVIEW-LAYER", ".zarneview\xC4layer", ".zarneview-layer", "*.*"}) {
    EXPECT_FALSE(dir.Find(name)) << name;
  }
  WriteNew(dir, "A.TMP", "a");
  dir.Erase("A.TMP");
  EXPECT_TRUE(Found(dir).empty());
  EXPECT_EQ(NamesIn(drive->LayerPath()), std::vector<std::string>{platform::kLayerMarkerName});
}

// Where layers go: the first of $XDG_RUNTIME_DIR, $TMPDIR and the fallback where nobody
// else can rename what is in it (the owner's own, or others' with the sticky bit), holding
// a user's directory that is the user's own with mode 0700. Each one passed over makes a
// note; with none safe, the start fails naming both variables.
TEST(LayerParent, OnlyAPlaceWhereNobodyElseCanRenameIsUsed) {
  const TempDir dirs("zarne-parents");
  const std::string me = "zarneview-" + std::to_string(::geteuid());
  const auto make = [&](const std::string& name, fs::perms mode) {
    fs::create_directory(dirs / name);
    fs::permissions(dirs / name, mode);
    return dirs.File(name);
  };
  const std::string own = make("own", fs::perms(0700));
  make("own/" + me, fs::perms(0700));
  const std::string open = make("open", fs::perms(0777));
  const std::string group = make("group", fs::perms(0770));
  const std::string sticky = make("sticky", fs::perms(01777));
  const std::string linked = make("linked", fs::perms(0700));
  fs::create_directory_symlink(dirs / "own" / me, dirs / "linked" / me);
  const std::string loose = make("loose", fs::perms(0700));
  make("loose/" + me, fs::perms(0755));
  struct Case {
    const char* what;
    const char* xdg;
    const char* tmpdir;
    std::string fallback;
    std::string chosen;  // empty: none is safe
    std::vector<std::string> noted;
  };
  std::vector<Case> cases = {
      {"own runtime directory", own.c_str(), open.c_str(), open, own, {}},
      {"shared TMPDIR", nullptr, open.c_str(), sticky, sticky, {"TMPDIR"}},
      {"shared runtime directory", open.c_str(), own.c_str(), open, own, {"XDG_RUNTIME_DIR"}},
      {"group-writable", group.c_str(), nullptr, sticky, sticky, {"XDG_RUNTIME_DIR"}},
      {"user's directory a link", linked.c_str(), nullptr, sticky, sticky, {"XDG_RUNTIME_DIR"}},
      {"user's directory open to others", nullptr, loose.c_str(), sticky, sticky, {"TMPDIR"}},
      {"relative and missing",
       "tmp",
       (dirs / "missing").c_str(),
       own,
       own,
       {"XDG_RUNTIME_DIR", "TMPDIR"}},
      {"none safe", open.c_str(), group.c_str(), open, "", {}},
      {"none set, no fallback", nullptr, nullptr, (dirs / "missing").string(), "", {}},
  };
  const std::string foreign = make("foreign", fs::perms(0755));
  if (::geteuid() == 0) {  // a user's directory made by someone else under the user's name
    make("foreign/" + me, fs::perms(0700));
    ASSERT_EQ(::chown((dirs / "foreign" / me).c_str(), 65534, 65534), 0);
    cases.push_back({"user's directory someone else's",
                     foreign.c_str(),
                     nullptr,
                     sticky,
                     sticky,
                     {"XDG_RUNTIME_DIR"}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [variable, value] :
         {std::pair{"XDG_RUNTIME_DIR", c.xdg}, std::pair{"TMPDIR", c.tmpdir}}) {
      if (value != nullptr) {
        ::setenv(variable, value, 1);
      } else {
        ::unsetenv(variable);
      }
    }
    if (c.chosen.empty()) {
      try {
        const platform::PrivateLayer layer(c.fallback);
        ADD_FAILURE() << "made in " << layer.Path();
      } catch (const std::runtime_error& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("XDG_RUNTIME_DIR"), std::string::npos) << message;
        EXPECT_NE(message.find("TMPDIR"), std::string::npos) << message;
      }
      continue;
    }
    const platform::PrivateLayer layer(c.fallback);
    EXPECT_EQ(fs::path(layer.Path()).parent_path(), fs::path(c.chosen) / me);
    ASSERT_EQ(layer.Notes().size(), c.noted.size());
    for (std::size_t i = 0; i < c.noted.size(); ++i) {
      EXPECT_EQ(layer.Notes()[i].rfind(c.noted[i], 0), 0u) << layer.Notes()[i];
    }
  }
  ::unsetenv("XDG_RUNTIME_DIR");
  ::unsetenv("TMPDIR");
  for (const std::string& refused : {open, group, linked}) {
    EXPECT_EQ(NamesIn(refused),
              refused == linked ? std::vector<std::string>{me} : std::vector<std::string>{});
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
    enum class Kind : std::uint8_t {
      kFile,
      kLocked,
      kOtherOwner,
      kLink,
      kFolder
    } kind = Kind::kFile;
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
      case Kind::kLink:
        fs::create_symlink(pack_ / "outside", at);
        break;
      case Kind::kFolder:
        fs::create_directory(at);
        break;
      default:
        pack_.Put(c.name, "left over");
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
