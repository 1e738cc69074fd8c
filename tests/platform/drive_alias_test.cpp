// The pack drive's seam for the host: entries seen only under names the host gives, with
// content the host may supply, entries judged when the program opens them and the look
// of their pieces held on the VGA while open, the ends and starts of entries read without
// the program, and a new layer file written through the drive.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/archive_pack.hpp"
#include "platform/directory_search.hpp"
#include "platform/dos_directory.hpp"
#include "platform/dos_file.hpp"
#include "platform/pack_drive.hpp"
#include "platform/private_layer.hpp"
#include "platform/program_end.hpp"
#include "platform/text_file.hpp"
#include "platform/vga.hpp"
#include "tests/platform/dos_test_support.hpp"
#include "tests/support/archive_fixture.hpp"
#include "tests/support/directory_state.hpp"

namespace {

namespace fs = std::filesystem;
using archive_fixture::Item;
using dos_test::TempDir;
using platform::DosDirectory;
using platform::DriveAlias;
using platform::PackDrive;

std::string ReadAll(const DosDirectory& dir, std::string_view name) {
  platform::DosFile file;
  file.Open(dir, name, platform::FileAccess::kReadOnly);
  std::string text(static_cast<std::size_t>(file.Size()), '\0');
  file.Read(std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
  return text;
}

// The layer's files, its marker left out.
std::vector<std::string> LayerFiles(const PackDrive& drive) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(drive.LayerPath())) {
    const std::string name = entry.path().filename().string();
    if (name != platform::kLayerMarkerName) names.push_back(name);
  }
  return names;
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

// The place in Entries() of the entry named `host_name`.
std::size_t PlaceOf(PackDrive& drive, std::string_view host_name) {
  const auto& entries = drive.Entries();
  const auto found = std::find_if(entries.begin(), entries.end(),
                                  [&](const auto& entry) { return entry.host_name == host_name; });
  if (found == entries.end()) throw std::runtime_error("no entry " + std::string(host_name));
  return static_cast<std::size_t>(found - entries.begin());
}

class DriveAliasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", layers_.Str().c_str(), 1);
    pack_.Put("Sunset over the sea.ans", "sea");
    pack_.Put("night.asc", "night");
    pack_.Put("README.TXT", "not seen");
  }
  void TearDown() override { ::unsetenv("TMPDIR"); }

  // The pack as a directory, and the same files in a ZIP under one top folder.
  std::vector<std::shared_ptr<PackDrive>> Drives() {
    std::vector<Item> items = {Item("TOP", "", AE_IFDIR)};
    for (const std::string name : {"Sunset over the sea.ans", "night.asc", "README.TXT"}) {
      items.emplace_back("TOP/" + name, pack_.Get(name));
    }
    archive_fixture::Write(archives_.File("pack.zip"), items);
    return {std::make_shared<PackDrive>(pack_.Str()),
            std::make_shared<PackDrive>(archives_.File("pack.zip"))};
  }

  TempDir layers_{"zarne-layers"};
  TempDir pack_{"zarne-pack"};
  TempDir archives_{"zarne-archives"};
};

TEST_F(DriveAliasTest, OnlyTheAliasesAreSeenUnderTheirNamesWithTheirBytes) {
  for (const std::shared_ptr<PackDrive>& drive : Drives()) {
    SCOPED_TRACE(drive->PackPath());
    const auto before = test_support::DirectoryState(pack_.Path());
    int supplied = 0;
    // A trivial supplier: the program reads what the host made of the entry's bytes.
    const platform::EntryContent shout = [&](std::span<const std::uint8_t> stored) {
      ++supplied;
      std::vector<std::uint8_t> made(stored.begin(), stored.end());
      for (auto& byte : made) byte = static_cast<std::uint8_t>(std::toupper(byte));
      made.push_back('!');
      return platform::SuppliedContent{made, {}};
    };
    drive->SeeOnly({{PlaceOf(*drive, "night.asc"), "NIGHT.ZAR", shout},
                    {PlaceOf(*drive, "Sunset over the sea.ans"), "SUNSET~1.ZAR", {}}});
    const DosDirectory dir(drive);
    EXPECT_EQ(Found(dir), (std::vector<std::string>{"NIGHT.ZAR", "SUNSET~1.ZAR"}));
    EXPECT_TRUE(Found(dir, "*.ANS").empty());
    EXPECT_FALSE(dir.Find("README.TXT"));
    EXPECT_FALSE(dir.Find("SUNSET~1.ANS"));
    EXPECT_EQ(ReadAll(dir, "sunset~1.zar"), "sea");
    EXPECT_EQ(ReadAll(dir, "NIGHT.ZAR"), "NIGHT!");
    EXPECT_EQ(ReadAll(dir, "NIGHT.ZAR"), "NIGHT!");
    EXPECT_EQ(supplied, 1) << "made once, when first opened";
    EXPECT_EQ(test_support::DirectoryState(pack_.Path()), before);
  }
}

TEST_F(DriveAliasTest, BadAliasesAreRefusedAndAFailingSupplierEndsTheProgram) {
  const auto drive = Drives().front();
  const std::size_t night = PlaceOf(*drive, "night.asc");
  for (const std::vector<DriveAlias>& bad : std::vector<std::vector<DriveAlias>>{
           {{99, "A.ZAR", {}}},
           {{night, "night.zar", {}}},
           {{night, "TOO LONG.ZAR", {}}},
           {{night, "A.ZAR", {}}, {PlaceOf(*drive, "README.TXT"), "A.ZAR", {}}},
       }) {
    EXPECT_THROW(drive->SeeOnly(bad), platform::PackError) << bad.front().dos_name;
  }
  const platform::EntryContent failing =
      [](std::span<const std::uint8_t>) -> platform::SuppliedContent {
    throw std::runtime_error("no such format");
  };
  drive->SeeOnly({{night, "NIGHT.ZAR", failing}});
  const DosDirectory dir(drive);
  try {
    ReadAll(dir, "NIGHT.ZAR");
    ADD_FAILURE() << "opened";
  } catch (const platform::ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, platform::kExitPackFailure);
  }
  EXPECT_NE(drive->Failure().find("no such format"), std::string::npos) << drive->Failure();
  EXPECT_TRUE(LayerFiles(*drive).empty());
}

// Nothing is judged before the program opens a file; then the judge sees the entry's own
// first and last bytes, its content is made once, and the look it gives is held on the
// VGA while a text file has the piece open, by a copy in the layer too, until the file is
// written.
TEST_F(DriveAliasTest, EntriesAreJudgedWhenOpenedAndTheirLooksHeldWhileOpen) {
  pack_.Put("night.asc", "night sky");
  for (const std::shared_ptr<PackDrive>& drive : Drives()) {
    SCOPED_TRACE(drive->PackPath());
    std::vector<std::string> judged;  // each judgement: name, head, tail
    int made = 0;
    const platform::EntryContent shout = [&](std::span<const std::uint8_t> stored) {
      ++made;
      std::string text(stored.begin(), stored.end());
      for (char& c : text) c = static_cast<char>(std::toupper(c));
      return platform::SuppliedContent{{text.begin(), text.end()}, {true}};
    };
    drive->JudgeAtOpen(2, 3,
                       [&](const platform::DriveEntry& entry, std::span<const std::uint8_t> head,
                           std::span<const std::uint8_t> tail) -> platform::EntryJudgement {
                         judged.push_back(std::string(entry.host_name) + " " +
                                          std::string(head.begin(), head.end()) + " " +
                                          std::string(tail.begin(), tail.end()));
                         if (entry.host_name == "night.asc") return {shout, {}};
                         if (entry.host_name == "README.TXT") return {};
                         return {{}, {true}};
                       });
    platform::Vga vga;
    DosDirectory dir(drive);
    dir.ShowLooksOn(vga);
    EXPECT_EQ(Found(dir).size(), 3u);
    EXPECT_TRUE(judged.empty()) << "nothing judged before an open";
    EXPECT_TRUE(LayerFiles(*drive).empty());

    // Opened as text, as the program displays a piece: bright backgrounds until the close.
    const auto shown = [&](std::string_view name, bool& bright) {
      platform::TextFile file;
      file.Assign(dir, name);
      file.Reset();
      bright = !vga.BlinkEnabled();
      std::string text;
      while (!file.Eof()) text += static_cast<char>(file.ReadChar());
      file.Close();
      EXPECT_TRUE(vga.BlinkEnabled()) << name << ": the program's blink back at the close";
      return text;
    };
    bool bright = false;
    EXPECT_EQ(shown("SUNSET~1.ANS", bright), "sea");
    EXPECT_TRUE(bright);
    EXPECT_EQ(shown("NIGHT.ASC", bright), "NIGHT SKY");
    EXPECT_TRUE(bright) << "the supplied content's look";
    EXPECT_EQ(shown("NIGHT.ASC", bright), "NIGHT SKY");
    EXPECT_TRUE(bright) << "the copy's look, from its first open";
    EXPECT_EQ(shown("README.TXT", bright), "not seen");
    EXPECT_FALSE(bright);
    EXPECT_EQ(made, 1);
    // A directory's file is judged where it lies at each open; an archive's once, read out.
    std::vector<std::string> expected = {"Sunset over the sea.ans se sea", "night.asc ni sky",
                                         "README.TXT no een"};
    if (!drive->IsArchive()) expected.insert(expected.begin() + 1, "night.asc ni sky");
    EXPECT_EQ(judged, expected);

    // A file of records doesn't show a piece, and a file written is no longer the piece.
    platform::DosFile records;
    records.Open(dir, "NIGHT.ASC", platform::FileAccess::kReadOnly);
    EXPECT_TRUE(vga.BlinkEnabled());
    records.Close();
    platform::DosFile written;
    written.OpenForAppend(dir, "NIGHT.ASC");
    written.Close();
    EXPECT_EQ(shown("NIGHT.ASC", bright), "NIGHT SKY");
    EXPECT_FALSE(bright);
  }
}

// Two pieces open at once: bright backgrounds until the last one closes, each change told
// to the displays; the program's own setting stays beneath the holds.
TEST(PieceLook, HoldsStackOverTheProgramsOwnSetting) {
  platform::Vga vga;
  std::uint64_t changes = vga.ChangeCount();
  const auto changed = [&] {
    const bool moved = vga.ChangeCount() != changes;
    changes = vga.ChangeCount();
    return moved;
  };
  {
    const platform::PieceLookHold first(vga, {true});
    EXPECT_FALSE(vga.BlinkEnabled());
    EXPECT_TRUE(changed());
    {
      const platform::PieceLookHold none(vga, {false});
      const platform::PieceLookHold second(vga, {true});
      EXPECT_FALSE(none.Holds());
      EXPECT_FALSE(vga.BlinkEnabled());
    }
    EXPECT_FALSE(vga.BlinkEnabled());
    EXPECT_FALSE(changed()) << "nothing shown changed";
    vga.ResetTextLook();  // a mode set under a held piece
    EXPECT_FALSE(vga.BlinkEnabled());
  }
  EXPECT_TRUE(vga.BlinkEnabled());
  EXPECT_TRUE(changed());
  vga.SetBlinkEnabled(false);
  {
    platform::PieceLookHold held(vga, {true});
    const platform::PieceLookHold moved = std::move(held);
    EXPECT_TRUE(moved.Holds());
    EXPECT_FALSE(held.Holds());  // NOLINT(bugprone-use-after-move): a moved hold holds nothing
  }
  EXPECT_FALSE(vga.BlinkEnabled()) << "the program's own bright backgrounds stay";
  vga.SetBlinkEnabled(true);
  EXPECT_TRUE(vga.BlinkEnabled()) << "every hold given back once";
}

TEST_F(DriveAliasTest, TailsAndHeadsOfEntriesAreTheirOwnBytes) {
  pack_.Put("long.ans", std::string(300, 'a') + std::string(200, 'z'));
  pack_.Put("empty.ans", "");
  fs::create_directory(pack_ / "folder.ans");
  std::vector<Item> items;
  for (const std::string name : {"long.ans", "empty.ans", "night.asc"}) {
    items.emplace_back(name, pack_.Get(name));
  }
  items.emplace_back("folder.ans", "", AE_IFDIR);
  archive_fixture::Write(archives_.File("tails.zip"), items);
  for (const auto& drive : {std::make_shared<PackDrive>(pack_.Str()),
                            std::make_shared<PackDrive>(archives_.File("tails.zip"))}) {
    SCOPED_TRACE(drive->PackPath());
    std::map<std::string, std::string> tails;
    drive->ReadTails(128, [&](const platform::DriveEntry& entry, auto tail) {
      tails[entry.host_name] = std::string(tail.begin(), tail.end());
    });
    EXPECT_EQ(tails["long.ans"], std::string(128, 'z'));
    EXPECT_EQ(tails["night.asc"], "night");
    EXPECT_EQ(tails.count("empty.ans"), 1u);
    EXPECT_EQ(tails.count("folder.ans"), 0u);
    const auto head = drive->ReadHead(drive->Entries()[PlaceOf(*drive, "long.ans")], 301);
    EXPECT_EQ(std::string(head.begin(), head.end()), std::string(300, 'a') + "z");
    EXPECT_TRUE(drive->ReadHead(drive->Entries()[PlaceOf(*drive, "folder.ans")], 10).empty());
    EXPECT_TRUE(LayerFiles(*drive).empty()) << "nothing read out into the layer";
  }
}

// An archive's pass streams each entry once; what lies beyond the limits gets nothing.
TEST_F(DriveAliasTest, AnArchivesTailPassKeepsToItsLimits) {
  archive_fixture::Write(
      archives_.File("limits.zip"),
      {Item("a.ans", std::string(100, 'a')), Item("big.ans", std::string(5000, 'b')),
       Item("c.ans", std::string(100, 'c')), Item("d.ans", std::string(100, 'd'))});
  const platform::ArchivePack archive(archives_.File("limits.zip"));
  const std::vector<std::size_t> all = {0, 1, 2, 3};
  const auto tails_within = [&](std::uint64_t entry_limit, std::uint64_t total_limit) {
    std::string got;
    archive.ReadTails(all, 4, entry_limit, total_limit,
                      [&](std::size_t place, std::span<const std::uint8_t> tail) {
                        got += archive.Entries()[place].name + "=" +
                               std::string(tail.begin(), tail.end()) + " ";
                      });
    return got;
  };
  EXPECT_EQ(tails_within(1 << 20, 1 << 20), "a.ans=aaaa big.ans=bbbb c.ans=cccc d.ans=dddd ");
  EXPECT_EQ(tails_within(1000, 1 << 20), "a.ans=aaaa c.ans=cccc d.ans=dddd ");
  EXPECT_EQ(tails_within(1 << 20, 5150), "a.ans=aaaa big.ans=bbbb ");
}

TEST_F(DriveAliasTest, ALayerFileIsWrittenNewOnly) {
  const auto drive = Drives().front();
  const std::string bytes = "made here";
  const auto span = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  drive->WriteLayerFile("ZARNE.DAT", span);
  const DosDirectory dir(drive);
  EXPECT_EQ(ReadAll(dir, "ZARNE.DAT"), "made here");
  EXPECT_THROW(drive->WriteLayerFile("ZARNE.DAT", span), platform::PackError);
  EXPECT_FALSE(pack_.Has("ZARNE.DAT"));
}

}  // namespace
