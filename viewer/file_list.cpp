#include "viewer/file_list.hpp"

namespace viewer {
namespace {

// One line of the list: up to 12 characters, then the rest of the line and its end
// skipped, so a key's 13th character is never read.
FileKeyString ReadKeyLine(platform::TextFile& file) {
  FileKeyString key = std::string_view(file.ReadString(FileKeyString::kCapacity));
  file.ReadLn();
  return key;
}

}  // namespace

void BuildList(const platform::DosDirectory& dir, ViewerState& state) {
  for (FileKeyString& entry : state.ListWindow) entry = std::string_view();
  if (state.ListFile.IsOpen()) state.ListFile.Close();
  state.ListFile.Rewrite();
  state.FileCount = 1;
  for (std::size_t g = 0; g < GroupTable.size(); ++g) {
    if (state.GroupMask[g] != 1) continue;
    platform::DirectorySearch search;
    const bool found = search.FindFirst(dir, GroupTable[g].pattern, platform::attribute::kAnyEntry);
    AppendGroup(state, search, found);
  }
  LoadWindow(state, 0);
}

void AppendGroup(ViewerState& state, platform::DirectorySearch& search, bool found) {
  if (state.ListFile.IsOpen()) state.ListFile.Close();
  state.ListFile.Append();
  while (found) {
    state.ListFile.WriteLn(FileKey(search.Entry().name));
    ++state.FileCount;
    found = search.FindNext();
  }
  state.ListFile.Close();
}

void LoadWindow(ViewerState& state, std::int32_t skip_lines) {
  platform::TextFile& file = state.ListFile;
  if (file.IsOpen()) file.Close();
  file.Reset();
  if (skip_lines >= 1) {
    // A dropped line's characters are never looked at: skipping to behind its line end
    // leaves the file where reading the key and then the line end would.
    std::int32_t lines_read = 0;
    do {
      file.ReadLn();
      ++lines_read;
    } while (lines_read < skip_lines && !file.Eof());
  }
  for (FileKeyString& entry : state.ListWindow) {
    entry = ReadKeyLine(file);
    if (file.Eof()) break;
  }
}

}  // namespace viewer
