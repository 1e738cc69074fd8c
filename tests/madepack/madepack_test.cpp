// The made pack: the info panel's texts from SAUCE records and long names, the news line
// from a pack's name and description file, and the pack laid on a drive of art as found,
// a folder and a ZIP alike.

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
#include "madepack/made_pack.hpp"
#include "madepack/news_line.hpp"
#include "madepack/panel_texts.hpp"
#include "packdata/artist_names.hpp"
#include "platform/directory_search.hpp"
#include "platform/dos_directory.hpp"
#include "platform/dos_file.hpp"
#include "platform/private_layer.hpp"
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

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

artformats::SauceRecord Sauce(std::string_view title, std::string_view author,
                              std::string_view group) {
  return artformats::ReadSauce(Bytes(sauce_fixture::SauceRecord(title, author, group)));
}

TEST(PanelTexts, ArtistAndDescriptionComeFromSauceAsThePanelHoldsThem) {
  struct Case {
    const char* title;
    const char* author;
    const char* group;
    std::size_t width;
    std::string artist;
    std::string description;
  };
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
    EXPECT_EQ(madepack::DescriptionOfSauce(sauce), c.description.substr(0, 35)) << c.title;
  }
  EXPECT_EQ(madepack::PanelText("  \x1B[2J a long name of a file, longer than the panel.ans", 46),
            "[2J a long name of a file, longer than the pan");
  EXPECT_EQ(madepack::PanelText("tab\there\r\n   ", 46), "tabhere");
  EXPECT_EQ(madepack::VisibleLength(kestrel), 7u);
}

TEST(NewsLine, TheDescriptionFileIsFoundAndReadAsOneLine) {
  struct Choice {
    std::vector<std::string> names;
    std::optional<std::size_t> chosen;
  };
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
  EXPECT_EQ(madepack::MadePackNews("d\xC3\xA9j\xC3\xA0\xE2\x9C\x93\x1B", 1, "").substr(0, 19),
            "d\x82j\x85?? " + pause + " 1 piece");
  EXPECT_NE(madepack::MadePackNews("empty", 0, "").find("no art was found"), std::string::npos);
}

// The plain records and news text that a drive's layer holds.
struct LaidPack {
  std::vector<std::string> seen;  // the directory search's names, in its order
  std::map<std::string, std::pair<std::string, std::string>> records;  // key: artist, desc
  std::string news;
};

std::string Field(const test_support::Bytes& plain, std::size_t at) {
  return std::string(plain.begin() + static_cast<std::ptrdiff_t>(at + 1),
                     plain.begin() + static_cast<std::ptrdiff_t>(at + 1 + plain[at]));
}

LaidPack Laid(const std::shared_ptr<platform::PackDrive>& drive) {
  LaidPack laid;
  const platform::DosDirectory dir(drive);
  platform::DirectorySearch search;
  for (bool found = search.FindFirst(dir, "*.*", platform::attribute::kAnyEntry); found;
       found = search.FindNext()) {
    laid.seen.push_back(search.Entry().name);
  }
  const auto read = [&](const char* name) {
    std::ifstream in(fs::path(drive->LayerPath()) / name, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    return test_support::Decode(test_support::Bytes(bytes.begin(), bytes.end()));
  };
  const auto database = read("ZARNE.DAT");
  const auto news = read("ZARNE.TRN");
  if (!database || !news) throw std::runtime_error("the layer's data files are not encrypted");
  EXPECT_EQ(database->plain.size() % 131, 0u);
  for (std::size_t at = 0; at + 131 <= database->plain.size(); at += 131) {
    laid.records[Field(database->plain, at)] = {Field(database->plain, at + 13),
                                                Field(database->plain, at + 84)};
  }
  laid.news.assign(news->plain.begin(), news->plain.end());
  return laid;
}

class MadePackTest : public ::testing::Test {
 protected:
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
    fs::create_directory(pack_ / "folder.ans");
    pack_.Put("\xE2\x86\x90 arrow.ans", "no code page 437 name");
  }
  void TearDown() override { ::unsetenv("TMPDIR"); }

  TempDir layers_{"zarne-layers"};
  TempDir pack_{"zarne-pack"};
  TempDir archives_{"zarne-archives"};
  std::vector<std::pair<std::string, std::string>> files_;
};

TEST_F(MadePackTest, ArtAsFoundIsSeenAsTheHouseGroupWithRecordsAndNews) {
  const auto before = test_support::DirectoryState(pack_.Path());
  const auto drive = std::make_shared<platform::PackDrive>(pack_.Str());
  ASSERT_TRUE(madepack::IsArtAsFound(*drive));
  const madepack::MadePack made = madepack::LayMadePack(*drive, "scene-96");
  EXPECT_EQ(made.files.size(), 6u);
  EXPECT_EQ(made.description_file, "FILE_ID.DIZ");

  const LaidPack laid = Laid(drive);
  std::vector<std::string> seen = laid.seen;
  std::sort(seen.begin(), seen.end());
  // Only the art, under *.ZAR names only; the data files in the layer.
  EXPECT_EQ(seen, (std::vector<std::string>{"CUT.ZAR", "FILE_ID.ZAR", "HARBOUR.ZAR", "HARBOU~1.ZAR",
                                            "SUNSET~1.ZAR", "TIDE.ZAR", "ZARNE.DAT", "ZARNE.TRN"}));
  using Record = std::pair<std::string, std::string>;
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
  std::string bytes(static_cast<std::size_t>(sunset.Size()), '\0');
  sunset.Read(std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
  EXPECT_EQ(bytes, files_[1].second);
  EXPECT_EQ(test_support::DirectoryState(pack_.Path()), before);
}

TEST_F(MadePackTest, AZipWithATopFolderGivesWhatTheSameFolderGives) {
  std::vector<Item> items = {Item("SCENE-96", "", AE_IFDIR)};
  for (const auto& [name, bytes] : files_) items.emplace_back("SCENE-96/" + name, bytes);
  archive_fixture::Write(archives_.File("scene-96.zip"), items);
  const auto folder = std::make_shared<platform::PackDrive>(pack_.Str());
  const auto zip = std::make_shared<platform::PackDrive>(archives_.File("scene-96.zip"));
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
    if (name != platform::kLayerMarkerName) layer.push_back(name);
  }
  std::sort(layer.begin(), layer.end());
  EXPECT_EQ(layer, (std::vector<std::string>{"ZARNE.DAT", "ZARNE.TRN"}));
}

TEST_F(MadePackTest, APackWithEitherDataFileIsNoArtAsFound) {
  for (const char* name : {"ZARNE.DAT", "zarne.trn"}) {
    const TempDir pack("zarne-pack");
    pack.Put("A.ANS", "art");
    pack.Put(name, "");
    EXPECT_FALSE(madepack::IsArtAsFound(*std::make_shared<platform::PackDrive>(pack.Str())))
        << name;
  }
  const TempDir nothing("zarne-empty");
  const auto drive = std::make_shared<platform::PackDrive>(nothing.Str());
  EXPECT_TRUE(madepack::IsArtAsFound(*drive));
  EXPECT_TRUE(madepack::LayMadePack(*drive, "empty").files.empty());
  const LaidPack laid = Laid(drive);
  EXPECT_TRUE(laid.records.empty());
  EXPECT_NE(laid.news.find("no art was found"), std::string::npos) << laid.news;
}

TEST(MadePack, ThePackIsNamedByTheLastPartOfItsPath) {
  EXPECT_EQ(madepack::PackNameOf("/some/where/acid-0596.zip"), "acid-0596.zip");
  EXPECT_EQ(madepack::PackNameOf("/some/where/art/"), "art");
  EXPECT_EQ(madepack::PackNameOf("/some/where/art/."), "art");
}

}  // namespace
