// The made pack: the info panel's texts from SAUCE records and long names, the news line
// from a pack's name and description file, and the pack laid on a drive of art as found,
// a folder and a ZIP alike; the scene formats' files judged at their open, in a viewer pack
// too, with the looks of their pieces.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "artformats/sauce_record.hpp"
#include "madepack/console_content.hpp"
#include "madepack/made_pack.hpp"
#include "madepack/news_line.hpp"
#include "madepack/panel_texts.hpp"
#include "packdata/artist_names.hpp"
#include "platform/directory_search.hpp"
#include "platform/dos_directory.hpp"
#include "platform/dos_file.hpp"
#include "platform/private_layer.hpp"
#include "platform/text_file.hpp"
#include "platform/vga.hpp"
#include "tests/support/archive_fixture.hpp"
#include "tests/support/directory_state.hpp"
#include "tests/support/encrypted_pack.hpp"
#include "tests/support/sauce_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using archive_fixture::Item;
using sauce_fixture::WithSauce;
using test_support::TempDir;

// The span borrows the text's storage and copies nothing, so the text must outlive every use of
// it. A temporary given inside one call, as in Sauce below, lives until that whole expression has
// ended.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Reads a bare record with no file content before it, so the panel tests depend on the three
// fields alone.
artformats::SauceRecord Sauce(std::string_view title, std::string_view author,
                              std::string_view group) {
  return artformats::ReadSauce(Bytes(sauce_fixture::SauceRecord(title, author, group)));
}

TEST(PanelTexts, ArtistAndDescriptionComeFromSauceAsThePanelHoldsThem) {
  struct Case {
    const char* title;
    const char* author;
    const char* group;
    // The most characters the artist text may take: "Vex/ACiD" is 8 and fits 13, while
    // "Somebody/Longgroup" would be 18 and loses the whole group, slash included.
    std::size_t width;
    std::string artist;
    std::string description;
  };
  // Taken from the table instead of spelled out here: a SAUCE author "Kestrel" must come back as
  // the table's own text for artist 1, whatever else that text holds besides its 7 visible
  // characters.
  const std::string kestrel(packdata::ArtistName(1));
  const std::vector<Case> cases = {
      {"Harbour at dusk", "Vex", "ACiD", 13, "Vex/ACiD", "Harbour at dusk"},
      // The group only where it fits; a name too long keeps its first characters.
      {"t", "Somebody", "Longgroup", 13, "Somebody", "t"},
      {"t", "Somebody Long Named", "Zarne", 13, "Somebody Long", "t"},
      {"t", "Somebody Long Named", "Zarne", 70, "Somebody Long Named/Zarne", "t"},
      {"t", "", "Zarne", 13, "", "t"},
      {"t", "Kestrel", "", 13, kestrel, "t"},
      {"A title that runs on and on over the 35 bytes", "Vex", "", 13, "Vex",
       "A title that runs on and on over the 35 bytes"},
  };
  for (const Case& c : cases) {
    const artformats::SauceRecord sauce = Sauce(c.title, c.author, c.group);
    EXPECT_EQ(madepack::ArtistOfSauce(sauce, c.width), c.artist) << c.author;
    // A SAUCE title field holds 35 bytes, so the expected text is cut to match: the long title
    // ends at "over th". Shorter titles pass through substr unchanged.
    EXPECT_EQ(madepack::DescriptionOfSauce(sauce), c.description.substr(0, 35)) << c.title;
  }
  // The 46 characters are counted after cleaning. The two leading spaces and the escape byte take
  // no room, but "[2J" stays as ordinary text, since a panel text is not parsed for ANSI
  // sequences.
  EXPECT_EQ(madepack::PanelText("  \x1B[2J a long name of a file, longer than the panel.ans", 46),
            "[2J a long name of a file, longer than the pan");
  // Control bytes vanish without leaving a space, so the tab joins "tab" to "here"; the blanks at
  // the end go too.
  EXPECT_EQ(madepack::PanelText("tab\there\r\n   ", 46), "tabhere");
  EXPECT_EQ(madepack::VisibleLength(kestrel), 7u);
}

TEST(NewsLine, TheDescriptionFileIsFoundAndReadAsOneLine) {
  struct Choice {
    std::vector<std::string> names;
    // An index into names, or nullopt where no name counts as a description.
    std::optional<std::size_t> chosen;
  };
  // Rank decides before position, and letter case does not matter: file_id.diz wins from the last
  // place over FILE_ID.ANS, which in turn wins over an earlier a.nfo. The failure message uses
  // names.front(), so a case needs at least one name.
  for (const Choice& c : std::vector<Choice>{
           {{"a.nfo", "FILE_ID.ANS", "file_id.diz"}, 2},
           {{"a.nfo", "File_Id.Ans"}, 1},
           {{"x.ans", "pack.DIZ", "a.nfo"}, 1},
           {{"x.ans", "FILE_ID.TXT"}, std::nullopt},
       }) {
    EXPECT_EQ(madepack::DescriptionFileOf(c.names), c.chosen) << c.names.front();
  }
  struct Line {
    std::string text;
    std::string line;
  };
  // Colour sequences go whole, runs of spaces and line ends become one space, and the text stops
  // at byte 26, so a SAUCE record never reaches the news. The binary case gives its length, 14,
  // because a NUL would end a plain literal early; its literal is split because "\x1B" followed by
  // "c" would be read as one longer hex number.
  for (const Line& c : std::vector<Line>{
           {"\x1B[1;33mSCENE\x1B[0m PACK\r\n\r\n  five   pieces\r\n", "SCENE PACK five pieces"},
           {"ends here\x1A" + sauce_fixture::SauceRecord("t", "a", "g"), "ends here"},
           {std::string("bin\0\x01\x07\x1B"
                        "cary\x7F\xDB\xB0",
                        14),
            "binary\xDB\xB0"},
           {"", ""},
       }) {
    EXPECT_EQ(madepack::DescriptionLine(Bytes(c.text)), c.line) << c.text;
  }
}

TEST(NewsLine, NamesThePackItsPiecesAndItsDescription) {
  const std::string pause = "\xF7\xF7\xF7\xF7";
  EXPECT_EQ(madepack::MadePackNews("scene-96.zip", 5, "SCENE PACK"),
            "scene-96.zip " + pause + " 5 pieces of art as found, seen as a pack of its own " +
                pause + " SCENE PACK " + pause + "\r\n");
  // The UTF-8 name turns into code page 437: é is 0x82, à is 0x85, and the check mark and the
  // escape byte become one question mark each. The 19 characters compared are 6 of name, a space,
  // 4 of pause, a space and the 7 of "1 piece".
  EXPECT_EQ(madepack::MadePackNews("d\xC3\xA9j\xC3\xA0\xE2\x9C\x93\x1B", 1, "").substr(0, 19),
            "d\x82j\x85?? " + pause + " 1 piece");
  EXPECT_NE(madepack::MadePackNews("empty", 0, "").find("no art was found"), std::string::npos);
}

// The plain records and news text that a drive's layer holds.
struct LaidPack {
  std::vector<std::string> seen;  // the directory search's names, in its order
  // The keys are the names as the database stores them, with the base padded to eight characters,
  // as in "TIDE    .ZAR"; the names in seen carry no padding.
  std::map<std::string, std::pair<std::string, std::string>> records;  // key: artist, desc
  std::string news;
};

// Reads a string stored as a length byte followed by its characters: at a byte 3 followed by V, e,
// x it gives "Vex". The caller must see to it that the length stays within plain, as nothing is
// checked here.
std::string Field(const test_support::Bytes& plain, std::size_t at) {
  return std::string(plain.begin() + static_cast<std::ptrdiff_t>(at + 1),
                     plain.begin() + static_cast<std::ptrdiff_t>(at + 1 + plain[at]));
}

// Gathers what a program would find on the drive after LayMadePack: the names through the DOS
// search, the two data files from the layer's folder on the host. Both files must exist by then,
// or it throws.
LaidPack Laid(const std::shared_ptr<platform::PackDrive>& drive) {
  LaidPack laid;
  const platform::DosDirectory dir(drive);
  platform::DirectorySearch search;
  for (bool found = search.FindFirst(dir, "*.*", platform::attribute::kAnyEntry); found;
       found = search.FindNext()) {
    laid.seen.push_back(search.Entry().name);
  }
  // Opens the host file in the layer directly, past the drive, so the test sees the bytes as
  // written. A missing file reads as no bytes at all.
  const auto read = [&](const char* name) {
    std::ifstream in(fs::path(drive->LayerPath()) / name, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    return test_support::Decode(test_support::Bytes(bytes.begin(), bytes.end()));
  };
  const auto database = read("ZARNE.DAT");
  const auto news = read("ZARNE.TRN");
  // An ASSERT cannot be used in a function that returns a value, so an exception ends the test
  // here before either result is dereferenced.
  if (!database || !news) throw std::runtime_error("the layer's data files are not encrypted");
  EXPECT_EQ(database->plain.size() % 131, 0u);
  // A record is 131 bytes: the name at 0, the artist at 13 and the description at 84, which leaves
  // 12, 70 and 46 characters behind their length bytes. The EXPECT above does not stop the run, so
  // the loop's own bound keeps a short last record from being read.
  for (std::size_t at = 0; at + 131 <= database->plain.size(); at += 131) {
    // Should a name occur twice, the later record replaces the earlier one in the map.
    laid.records[Field(database->plain, at)] = {Field(database->plain, at + 13),
                                                Field(database->plain, at + 84)};
  }
  laid.news.assign(news->plain.begin(), news->plain.end());
  return laid;
}

class MadePackTest : public ::testing::Test {
 protected:
  // The environment belongs to the whole process, so it is set here, before a test body makes its
  // first PackDrive.
  void SetUp() override {
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", layers_.Str().c_str(), 1);
    // Art as it is downloaded: long names, SAUCE on some, a description, other files.
    files_ = {
        {"FILE_ID.DIZ", "\x1B[1;33mSCENE PACK\x1B[0m\r\n  five pieces\r\n"},
        {"Sunset over the sea.ans", WithSauce("\x1B[31msun\r\n", "Sunset", "Mira", "Zarne")},
        {"harbour.ANS", WithSauce("water\r\n", "Harbour at dusk", "Somebody Long Named", "")},
        {"harbour.asc", "the same name, another piece\r\n"},
        {"TIDE.ZAR", "the house's own\r\n"},
        {"cut.nfo", WithSauce("cut", "Cut short", "X", "").substr(0, 100)},
        {"notes.doc", "not art"},
        {"picture.png", "not art"},
    };
    for (const auto& [name, bytes] : files_) pack_.Put(name, bytes);
    // This folder and the arrow file below are not in files_, so a ZIP built from files_ lacks
    // them. Neither may become a piece, though both names end in .ans.
    fs::create_directory(pack_ / "folder.ans");
    pack_.Put("\xE2\x86\x90 arrow.ans", "no code page 437 name");
  }
  // Runs before the fixture's members are destroyed, so TMPDIR stops naming the layers_ folder
  // while that folder still exists.
  void TearDown() override { ::unsetenv("TMPDIR"); }

  TempDir layers_{"zarne-layers"};
  TempDir pack_{"zarne-pack"};
  TempDir archives_{"zarne-archives"};
  // The order matters: a test picks "Sunset over the sea.ans" as files_[1].
  std::vector<std::pair<std::string, std::string>> files_;
};

TEST_F(MadePackTest, ArtAsFoundIsSeenAsTheHouseGroupWithRecordsAndNews) {
  // Taken before the drive is opened, so that opening, laying and reading are all covered by the
  // comparison at the end.
  const auto before = test_support::DirectoryState(pack_.Path());
  const auto drive = std::make_shared<platform::PackDrive>(pack_.Str());
  ASSERT_TRUE(madepack::IsArtAsFound(*drive));
  const madepack::MadePack made = madepack::LayMadePack(*drive, "scene-96");
  // Eight files were put from files_; notes.doc and picture.png are not art, which leaves six.
  EXPECT_EQ(made.files.size(), 6u);
  EXPECT_EQ(made.description_file, "FILE_ID.DIZ");

  const LaidPack laid = Laid(drive);
  // A sorted copy, because the order in which the search gives the names is not part of what is
  // tested.
  std::vector<std::string> seen = laid.seen;
  std::sort(seen.begin(), seen.end());
  // Only the art, under *.ZAR names only; the data files in the layer.
  EXPECT_EQ(seen, (std::vector<std::string>{"CUT.ZAR", "FILE_ID.ZAR", "HARBOUR.ZAR", "HARBOU~1.ZAR",
                                            "SUNSET~1.ZAR", "TIDE.ZAR", "ZARNE.DAT", "ZARNE.TRN"}));
  using Record = std::pair<std::string, std::string>;
  // The artist is cut to 13 characters, although the field has room for 70. Without a SAUCE record
  // the artist is empty and the description falls back to the file's own long name. FILE_ID.DIZ
  // counts twice, as a piece here and as the source of the news text.
  const std::map<std::string, Record> expected = {
      {"SUNSET~1.ZAR", {"Mira/Zarne", "Sunset"}},
      {"HARBOUR .ZAR", {"Somebody Long", "Harbour at dusk"}},
      {"HARBOU~1.ZAR", {"", "harbour.asc"}},
      {"TIDE    .ZAR", {"", "TIDE.ZAR"}},
      {"FILE_ID .ZAR", {"", "FILE_ID.DIZ"}},
      {"CUT     .ZAR", {"", "cut.nfo"}},  // its record cut short: no SAUCE
  };
  EXPECT_EQ(laid.records, expected);
  EXPECT_NE(laid.news.find("scene-96 \xF7\xF7\xF7\xF7 6 pieces"), std::string::npos) << laid.news;
  EXPECT_NE(laid.news.find("SCENE PACK five pieces"), std::string::npos) << laid.news;

  // The aliases read as the files themselves; the pack is as it was.
  const platform::DosDirectory dir(drive);
  platform::DosFile sunset;
  sunset.Open(dir, "SUNSET~1.ZAR", platform::FileAccess::kReadOnly);
  // Sized from the open file, because Read fills the span it is given. The size takes in the SAUCE
  // record, so the comparison below shows that the alias keeps it.
  std::string bytes(static_cast<std::size_t>(sunset.Size()), '\0');
  sunset.Read(std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
  EXPECT_EQ(bytes, files_[1].second);
  EXPECT_EQ(test_support::DirectoryState(pack_.Path()), before);
}

TEST_F(MadePackTest, AZipWithATopFolderGivesWhatTheSameFolderGives) {
  std::vector<Item> items = {Item("SCENE-96", "", AE_IFDIR)};
  // Everything sits under one top folder in the archive, yet the records must equal those of the
  // plain folder, where the files lie at the root.
  for (const auto& [name, bytes] : files_) items.emplace_back("SCENE-96/" + name, bytes);
  archive_fixture::Write(archives_.File("scene-96.zip"), items);
  const auto folder = std::make_shared<platform::PackDrive>(pack_.Str());
  const auto zip = std::make_shared<platform::PackDrive>(archives_.File("scene-96.zip"));
  // Both get the same name, since it is written into the news and the two texts are compared
  // whole.
  madepack::LayMadePack(*folder, "scene-96");
  madepack::LayMadePack(*zip, "scene-96");
  const LaidPack from_folder = Laid(folder);
  const LaidPack from_zip = Laid(zip);
  EXPECT_EQ(from_zip.records, from_folder.records);
  EXPECT_EQ(from_zip.news, from_folder.news);
  EXPECT_EQ(from_zip.seen.size(), from_folder.seen.size());
  // Nothing read out of the archive at start but the data files written.
  std::vector<std::string> layer;
  for (const auto& entry : fs::directory_iterator(zip->LayerPath())) {
    const std::string name = entry.path().filename().string();
    // The layer's marker belongs to the drive and not to the made pack, so it is left out of the
    // comparison.
    if (name != platform::kLayerMarkerName) layer.push_back(name);
  }
  // A directory iterator gives its entries in no fixed order.
  std::sort(layer.begin(), layer.end());
  EXPECT_EQ(layer, (std::vector<std::string>{"ZARNE.DAT", "ZARNE.TRN"}));
}

TEST_F(MadePackTest, APackWithEitherDataFileIsNoArtAsFound) {
  // One data file is enough, in either letter case, and its content is empty, so the name alone
  // decides.
  for (const char* name : {"ZARNE.DAT", "zarne.trn"}) {
    const TempDir pack("zarne-pack");
    pack.Put("A.ANS", "art");
    pack.Put(name, "");
    EXPECT_FALSE(madepack::IsArtAsFound(*std::make_shared<platform::PackDrive>(pack.Str())))
        << name;
  }
  const TempDir nothing("zarne-empty");
  const auto drive = std::make_shared<platform::PackDrive>(nothing.Str());
  // An empty folder still counts as art as found and still gets both data files: Laid would throw
  // without them. The database then holds zero records, and the news says so.
  EXPECT_TRUE(madepack::IsArtAsFound(*drive));
  EXPECT_TRUE(madepack::LayMadePack(*drive, "empty").files.empty());
  const LaidPack laid = Laid(drive);
  EXPECT_TRUE(laid.records.empty());
  EXPECT_NE(laid.news.find("no art was found"), std::string::npos) << laid.news;
}

// A SAUCE record of the data type, file type, width and flags given, behind the byte 26.
std::string TypedSauce(int data_type, int file_type, int width, int flags) {
  std::string record = sauce_fixture::SauceRecord("", "", "");
  record[94] = static_cast<char>(data_type);
  record[95] = static_cast<char>(file_type);
  // The width is stored low byte first: 80 gives the bytes 80 and 0, and 300 would give 44 and 1.
  record[96] = static_cast<char>(width & 0xFF);
  record[97] = static_cast<char>(width >> 8);
  record[105] = static_cast<char>(flags);
  return "\x1A" + record;
}

// Each file judged from its name, its first bytes and its SAUCE: whether it converts, and
// the look of its piece (a converted one's once it is made).
TEST(ConsoleContent, AFileIsJudgedByItsEndsAndItsPiecesLookTold) {
  struct Case {
    std::string name;
    std::string bytes;
    bool converts;
    bool bright;
  };
  // The length 10 is given because the header holds zero bytes. It describes a picture of 1 by 1
  // cells with a font height of 16; the flags byte that completes the header is added by each
  // case.
  const std::string xbin_head = std::string("XBIN\x1A\x01\x00\x01\x00\x10", 10);
  // The names mislead on purpose: signed.ans is an XBin by its first bytes and pairs.zar is binary
  // text by its SAUCE. In the attribute 0x9F the top bit means either blinking or a bright
  // background, which is what the flag settles.
  const std::vector<Case> cases = {
      {"plain.ans", "\x1B[5;41mA\r\n", false, false},
      {"ice.ans", "\x1B[5;41mA\r\n" + TypedSauce(1, 1, 80, 1), false, true},
      {"blinks.ans", "\x1B[5;41mA\r\n" + TypedSauce(1, 1, 80, 0), false, false},
      {"signed.ans", xbin_head + '\x08' + "A\x9F", true, true},  // XBin's non-blink flag
      {"blinks.zar", xbin_head + '\x00' + "A\x9F", true, false},
      {"pairs.zar", "A\x9F" + TypedSauce(5, 1, 0, 1), true, true},  // binary text by SAUCE
      {"named.bin",
       "A\x9F"
       "B\x07",
       true, false},  // by its extension
  };
  const auto bytes = [](const std::string& text) {
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
  // Declared outside the loop, so the arena outlives every entry whose host_name comes from it.
  platform::NameArena names;
  for (const Case& c : cases) {
    platform::DriveEntry entry;
    entry.host_name = names.Add(c.name);
    // The judge sees at most 16 bytes from the front and 128, the size of a SAUCE record, from the
    // back. For a file as short as named.bin, with 4 bytes, both spans are the whole file.
    const std::size_t head = std::min<std::size_t>(16, c.bytes.size());
    const std::size_t tail = std::min<std::size_t>(128, c.bytes.size());
    const platform::EntryJudgement judged =
        madepack::JudgeArt(entry, bytes(c.bytes).first(head), bytes(c.bytes).last(tail), nullptr);
    EXPECT_EQ(static_cast<bool>(judged.content), c.converts) << c.name;
    // A converted file's look is known once its whole content has been converted, so it is taken
    // from that result; otherwise the judgement already carries it.
    const platform::PieceLook look =
        judged.content ? judged.content(bytes(c.bytes)).look : judged.look;
    EXPECT_EQ(look.bright_backgrounds, c.bright) << c.name;
  }
}

// A viewer pack's group files, in a folder and in a ZIP: nothing read at start; a file of
// a group's extension that is a scene format reads as its stream, SAUCE left behind, an
// ANSI file as it is (with its look held while it is open), other files as they are.
TEST_F(MadePackTest, AViewerPacksGroupFilesConvertWhenOpenedInAFolderAndAZip) {
  // Two pairs of character and attribute, so one row of 2 columns: for binary text SAUCE keeps
  // half the width in the file type, here 1. The literal is split because "\x1F" followed by "B"
  // would be read as one longer hex number.
  const std::string binary =
      "A\x1F"
      "B\x1F" +
      TypedSauce(5, 1, 0, 1);  // 2 columns
  const std::string ice = "\x1B[5;41mA\r\n" + TypedSauce(1, 1, 80, 1);
  const TempDir folder("zarne-viewer-pack");
  std::vector<Item> items;
  // BINARY.ACD and OTHER.BIN hold the same bytes, so any difference in how they read comes from
  // the extension.
  for (const auto& [name, content] :
       std::vector<std::pair<std::string, std::string>>{{"ZARNE.DAT", ""},
                                                        {"ZARNE.TRN", ""},
                                                        {"BINARY.ACD", binary},
                                                        {"ICE.ANS", ice},
                                                        {"OTHER.BIN", binary}}) {
    folder.Put(name, content);
    items.emplace_back(name, content);
  }
  archive_fixture::Write(archives_.File("viewer.zip"), items);
  for (const auto& drive : {std::make_shared<platform::PackDrive>(folder.Str()),
                            std::make_shared<platform::PackDrive>(archives_.File("viewer.zip"))}) {
    SCOPED_TRACE(drive->PackPath());
    // Called before any file is opened, as the conversion happens at the open. The notes are kept
    // until the end of the loop to show that none of the reads added a line.
    const auto notes = madepack::ConvertGroupFiles(*drive);
    EXPECT_TRUE(fs::is_empty(drive->LayerPath()) ||
                std::distance(fs::directory_iterator(drive->LayerPath()), {}) == 1)
        << "nothing but the layer's marker at start";
    platform::Vga vga;
    platform::DosDirectory dir(drive);
    // Links the directory to this screen, so that opening a file can change its blink setting;
    // without it the brightness checks below would have nothing to observe.
    dir.ShowLooksOn(vga);
    const auto read = [&](const char* name, bool& bright) {
      platform::TextFile file;
      file.Assign(dir, name);
      file.Reset();
      // Sampled between Reset and Close, because a file's look holds only while it is open.
      bright = !vga.BlinkEnabled();
      std::string text;
      while (!file.Eof()) text += static_cast<char>(file.ReadChar());
      file.Close();
      return text;
    };
    bool bright = false;
    const std::string stream = read("BINARY.ACD", bright);
    EXPECT_NE(stream.find('A'), std::string::npos) << stream;
    EXPECT_EQ(stream.find("SAUCE00"), std::string::npos) << "its SAUCE left behind";
    // Finding an A is not enough, as the raw pairs contain one too; the stream must also differ
    // from those four bytes.
    EXPECT_NE(stream, binary.substr(0, 4));
    EXPECT_TRUE(bright);
    // The escape sequences stay in the text, and reading ends at byte 26, just before the SAUCE
    // record.
    EXPECT_EQ(read("ICE.ANS", bright), ice.substr(0, ice.find('\x1A')));
    EXPECT_TRUE(bright);
    EXPECT_EQ(read("OTHER.BIN", bright), binary.substr(0, 4)) << "not a group's extension";
    // Also shows that the bright look of ICE.ANS, read just before, did not outlast its Close.
    EXPECT_FALSE(bright);
    EXPECT_TRUE(notes->Lines().empty());
  }
}

TEST(MadePack, ThePackIsNamedByTheLastPartOfItsPath) {
  EXPECT_EQ(madepack::PackNameOf("/some/where/acid-0596.zip"), "acid-0596.zip");
  // A trailing slash or "/." leaves no useful last part, so the name comes from the part before
  // it; a ZIP keeps its extension.
  EXPECT_EQ(madepack::PackNameOf("/some/where/art/"), "art");
  EXPECT_EQ(madepack::PackNameOf("/some/where/art/."), "art");
}

}  // namespace
