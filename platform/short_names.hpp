#pragma once
// The DOS names under which the entries of one directory are seen. A host name that fits
// 8.3 in code page 437 is seen as itself, upper case. Any other name that can be written in
// code page 437 is seen through a short name as DOS machines with long-name support make
// one: up to 6 characters of the base name, upper case, characters DOS forbids as '_',
// spaces and extra dots dropped, "~N", then up to 3 characters of the extension. N counts
// from 1 in the sorted order of the long names that give the same stem, passing over any
// name already taken, so that every run sees the same names. A name with a control
// character, or one that is not valid UTF-8 of code page 437 characters, stays unseen.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/entry_names.hpp"

namespace platform {

// The DOS name (code page 437, upper case, 8.3) of each host name (UTF-8), in the order
// given; nullopt for a name that stays unseen. Two host names that differ only in case
// both fit: the first in sorted order keeps the name, the other gets a short name.
std::vector<std::optional<std::string>> DosNamesOf(std::span<const std::string> host_names);
// The same, each kept in place: for a listing of a million names, whose working memory
// this keeps to a few bytes a name beyond the names themselves.
std::vector<std::optional<DosName>> DosNamesOf(std::span<const std::string_view> host_names);

// The base and extension a long name's short names are made from ("LONGNA", "ANS"), both
// already cleaned and cut to 6 and 3 characters; the base is "_" when nothing is left.
struct ShortStem {
  std::string base;
  std::string extension;
  bool operator<(const ShortStem& other) const;
};
ShortStem ShortStemOf(std::string_view cp437_name);
// "LONGNA~1.ANS": the base cut so that the whole base part stays within 8 characters.
std::string ShortName(const ShortStem& stem, unsigned number);

}  // namespace platform
