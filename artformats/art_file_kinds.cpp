/*
 * Compares what follows a name's last dot with a fixed list of capital spellings, so a name counts
 * as art by its spelling alone and no file is opened.
 */
#include "artformats/art_file_kinds.hpp"

#include <algorithm>
#include <array>

namespace artformats {
namespace {

// The ten groups' extensions, text art's other ones, then the scene formats' that the
// decoders read.
constexpr std::array<std::string_view, 24> kArtExtensions = {
    "ZAR", "ACD", "ICE", "IMA", "NEM", "MAX", "BAD", "TRI", "EVI", "ANS", "ASC", "NFO",
    "DIZ", "TXT", "LIT", "DRK", "MEM", "BIN", "XB",  "PCB", "AVT", "ADF", "IDF", "TND",
};

// Only `name` is folded, and only its a-z, so `upper` must already be in capitals.
bool EqualsUpper(std::string_view name, std::string_view upper) {
  if (name.size() != upper.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const char up = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (up != upper[i]) return false;
  }
  return true;
}

}  // namespace

std::string_view ExtensionOf(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // A dot in first place starts a name, not an extension: ".ans" gives none, "a.b.ans" gives
  // "ans", and "name." gives an empty view.
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

bool IsArtFileName(std::string_view name) {
  const std::string_view extension = ExtensionOf(name);
  if (extension.empty()) return false;
  return std::any_of(kArtExtensions.begin(), kArtExtensions.end(),
                     [&](std::string_view known) { return EqualsUpper(extension, known); });
}

}  // namespace artformats
