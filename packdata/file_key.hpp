#pragma once
// The key of an art file, shared by the file list, the info records and the file display:
// its name in fixed columns.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/short_string.hpp"

namespace packdata {

// `s` cut to its first `n` characters if longer, then spaces appended up to length `n`.
std::string PadField(std::string_view s, std::size_t n);

// The 13-character key of a directory entry's name: the part before the first dot padded
// to 8, then the dot and what follows it padded to 5; letters a to z upper-cased.
std::string FileKey(std::string_view entry_name);

// The key kept as a string of at most 12 characters (its first 12), as the list window,
// the info records and the file display hold it.
platform::ShortString<12> FileKeyOf(std::string_view entry_name);

}  // namespace packdata
