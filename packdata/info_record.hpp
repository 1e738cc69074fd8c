#pragma once
// The record of the info database, 131 bytes: Key (1 + 12), Artist (1 + 70, with its own
// colour sequences), Description (1 + 46).

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/short_string.hpp"

namespace packdata {

inline constexpr std::size_t kInfoRecordSize = 131;
using StoredInfoRecord = std::array<std::uint8_t, kInfoRecordSize>;

struct InfoRecord {
  platform::ShortString<12> Key;
  platform::ShortString<70> Artist;
  platform::ShortString<46> Description;

  StoredInfoRecord Store() const;
  static InfoRecord Load(std::span<const std::uint8_t, kInfoRecordSize> stored);
};

// The 12-character key of the file named `dos_name`: the name part (before the first dot)
// padded with spaces to 8, then the extension part (the dot and what follows) padded to 5,
// letters a to z upper-cased, cut to its first 12 characters.
platform::ShortString<12> FileKeyOf(std::string_view dos_name);

}  // namespace packdata
