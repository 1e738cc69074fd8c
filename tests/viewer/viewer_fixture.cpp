#include "tests/viewer/viewer_fixture.hpp"

#include "viewer/file_list.hpp"
#include "viewer/program.hpp"

namespace viewer_test {

FixturePack::FixturePack() {
  SetDatabase({});
  SetNews("Fresh art in the pack.\r\n");
}

void FixturePack::AddFile(std::string_view name, std::string_view bytes) const {
  dir_.Put(name, bytes);
}

void FixturePack::SetDatabase(const std::vector<InfoEntry>& entries) const {
  AddFile("ZARNE.DAT", EncryptedIdentity(InfoDatabase(entries)));
}

void FixturePack::SetNews(std::string_view text) const {
  AddFile("ZARNE.TRN", EncryptedIdentity(text));
}

std::string FixturePack::ReadFile(std::string_view name) const { return dir_.Get(name); }

std::vector<std::string> FixturePack::Names() const { return dir_.Names(); }

headless::SessionResult FixturePack::Run(std::string_view key_script) const {
  return headless::RunSession(key_script, dir_.Str(),
                              [](platform::Pc& pc) { viewer::ProgramMain(pc, {}); });
}

std::vector<std::string> KeysInDirectoryOrder(const FixturePack& pack, std::string_view ext) {
  std::vector<std::string> keys;
  for (const auto& entry : std::filesystem::directory_iterator(pack.Dir())) {
    const std::string name = entry.path().filename().string();
    if (name.size() > ext.size() && name.substr(name.size() - ext.size()) == ext) {
      keys.push_back(viewer::FileKey(name).substr(0, 12));
    }
  }
  return keys;
}

}  // namespace viewer_test
