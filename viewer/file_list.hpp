#pragma once
// The list of the enabled groups' files. The whole list lives on disk in `ListFile`, one
// 13-character key per line; memory holds only the 13 keys of `ListWindow`.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "packdata/file_key.hpp"
#include "platform/directory_search.hpp"
#include "platform/dos_directory.hpp"
#include "viewer/viewer_state.hpp"

namespace viewer {

inline constexpr std::size_t kFileKeyLength = 13;

// The keys of the list are the files' keys (packdata/file_key.hpp).
using packdata::FileKey;
using packdata::PadField;

// Empties `ListWindow`, creates `ListFile` anew, appends the keys of every enabled group in
// `GroupTable` order, and loads the window from line 1. `ListFile` must be assigned.
void BuildList(const platform::DosDirectory& dir, ViewerState& state);

// Appends to `ListFile` the key of `search`'s current entry and of every further one,
// raising `FileCount` for each. `found` tells whether the search's last step succeeded.
void AppendGroup(ViewerState& state, platform::DirectorySearch& search, bool found);

// Reopens `ListFile` for reading, skips `skip_lines` lines and reads up to 13 lines into
// `ListWindow` from entry 1 on; entries behind the last line read keep what they held.
void LoadWindow(ViewerState& state, std::int32_t skip_lines);

}  // namespace viewer
