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

}  // namespace packdata
