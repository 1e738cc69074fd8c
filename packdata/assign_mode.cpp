#include "packdata/assign_mode.hpp"

#include <string>
#include <string_view>

#include "packdata/artist_names.hpp"
#include "packdata/crypt_file.hpp"
#include "packdata/file_key.hpp"
#include "packdata/group_table.hpp"
#include "packdata/info_record.hpp"
#include "packdata/pack_files.hpp"
#include "platform/directory_search.hpp"
#include "platform/record_file.hpp"

namespace packdata {
namespace {

constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kSpace = 32;

class AssignDialogue {
 public:
  explicit AssignDialogue(platform::Pc& pc) : pc_(pc) {}

  void Run() {
    pc_.ClrScr();
    plain_records_.Assign(pc_.Dos(), kAssignRecordsName);
    plain_records_.Rewrite();
    platform::DirectorySearch search;
    bool found = search.FindFirst(pc_.Dos(), kHouseArtPattern, platform::attribute::kAnyEntry);
    while (found) {
      AskForEntry(search.Entry().name);
      found = search.FindNext();
    }
    plain_records_.Close();
    EncryptFile(pc_, kAssignRecordsName, kAssignEncryptedName);
    pc_.Dos().Replace(kAssignEncryptedName, kDatabaseName);
    pc_.Dos().Erase(kAssignRecordsName);
  }

 private:
  void AskForEntry(std::string_view entry_name) {
    InfoRecord record;
    record.Key = FileKeyOf(entry_name);
    pc_.Write(std::string(record.Key.View()) + "/Artist: ");
    pc_.Write(std::string_view("\x1B[s"));
    ChooseArtist();
    record.Artist = ArtistName(ArtistChoice);
    pc_.WriteLine("");
    pc_.Write(std::string(record.Key.View()) + "/Description: ");
    record.Description = pc_.ReadLine();  // keeps the first 46 characters
    plain_records_.BlockWrite(record.Store());
  }

  // Key codes one at a time until Enter: each Space shows the next artist in place. The
  // zero and the scan code of an extended key are codes of their own, so a scan code of
  // 32 (Alt+D) is a Space too.
  void ChooseArtist() {
    for (;;) {
      const std::uint8_t code = pc_.ReadKey();
      if (code == kEnter) return;
      if (code != kSpace) continue;
      pc_.Write(std::string_view("\x1B[u            \x1B[12D"));
      ArtistChoice = ArtistChoice >= kArtistCount ? 1 : ArtistChoice + 1;
      pc_.Write(ArtistName(ArtistChoice));
    }
  }

  platform::Pc& pc_;
  platform::RecordFile plain_records_{kInfoRecordSize};
  // The artist chosen: 1 at the start, carried over from one file to the next.
  int ArtistChoice = 1;
};

}  // namespace

void RunAssignMode(platform::Pc& pc) {
  AssignDialogue dialogue(pc);
  dialogue.Run();
}

}  // namespace packdata
