#include "platform/short_names.hpp"

#include <algorithm>
#include <map>
#include <numeric>
#include <tuple>
#include <unordered_set>

#include "platform/cp437.hpp"
#include "platform/directory_search.hpp"

namespace platform {
namespace {

constexpr std::size_t kStemBase = 6;
constexpr std::size_t kBaseWidth = 8;
constexpr std::size_t kExtensionWidth = 3;

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Characters a short name may hold; the rest become '_'.
bool IsShortNameChar(char c) {
  const auto byte = static_cast<std::uint8_t>(c);
  if (byte <= 32) return false;
  return std::string_view("\"*+,./:;<=>?[\\]|").find(c) == std::string_view::npos;
}

// Upper case, spaces and dots dropped, forbidden characters as '_', at most `width` kept.
std::string CleanPart(std::string_view part, std::size_t width) {
  std::string out;
  for (const char c : part) {
    if (out.size() == width) break;
    if (c == ' ' || c == '.') continue;
    out += IsShortNameChar(c) ? UpperAscii(c) : '_';
  }
  return out;
}

// A host name that can be seen at all: valid UTF-8 of code page 437 characters and no
// control character (ESC among them) of either set.
std::optional<std::string> SeenCp437(std::string_view host_name) {
  for (const char c : host_name) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 32 || byte == 127) return std::nullopt;
  }
  std::optional<std::string> cp437 = Utf8ToCp437(host_name);
  if (!cp437 || cp437->empty()) return std::nullopt;
  if (std::any_of(cp437->begin(), cp437->end(),
                  [](char c) { return static_cast<std::uint8_t>(c) < 32; })) {
    return std::nullopt;
  }
  return cp437;
}

// The name itself, upper case, when it fits 8.3 (as DosNameOf, from code page 437).
std::optional<std::string> FittingName(const std::string& cp437) {
  if (!MatchesDosPattern("*.*", cp437)) return std::nullopt;
  std::string upper = cp437;
  for (char& c : upper) c = UpperAscii(c);
  return upper;
}

}  // namespace

bool ShortStem::operator<(const ShortStem& other) const {
  return std::tie(base, extension) < std::tie(other.base, other.extension);
}

ShortStem ShortStemOf(std::string_view cp437_name) {
  // Leading dots belong to no extension (".nfo" is a base of "NFO").
  const std::size_t first = std::min(cp437_name.find_first_not_of('.'), cp437_name.size());
  const std::string_view name = cp437_name.substr(first);
  const std::size_t dot = name.rfind('.');
  ShortStem stem;
  stem.base = CleanPart(name.substr(0, dot), kStemBase);
  if (dot != std::string_view::npos) {
    stem.extension = CleanPart(name.substr(dot + 1), kExtensionWidth);
  }
  if (stem.base.empty()) stem.base = "_";
  return stem;
}

std::string ShortName(const ShortStem& stem, unsigned number) {
  const std::string tail = "~" + std::to_string(number);
  const std::size_t room = tail.size() < kBaseWidth ? kBaseWidth - tail.size() : 0;
  std::string name = stem.base.substr(0, room) + tail;
  if (!stem.extension.empty()) name += "." + stem.extension;
  return name;
}

std::vector<std::optional<DosName>> DosNamesOf(std::span<const std::string_view> host_names) {
  const auto count = static_cast<std::uint32_t>(host_names.size());
  std::vector<std::optional<DosName>> names(host_names.size());
  std::vector<std::uint32_t> order(host_names.size());
  std::iota(order.begin(), order.end(), std::uint32_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return host_names[a] < host_names[b]; });

  // Names that fit 8.3 first: of the ones that are the same in upper case, the first in
  // sorted order keeps the name. The rest wait for a short name, grouped by stem.
  struct Fitting {
    DosName name;
    std::uint32_t rank;  // its place in `order`
  };
  std::vector<Fitting> fitting;
  std::map<ShortStem, std::vector<std::uint32_t>> by_stem;
  for (std::uint32_t rank = 0; rank < count; ++rank) {
    const std::optional<std::string> cp437 = SeenCp437(host_names[order[rank]]);
    if (!cp437) continue;
    if (std::optional<std::string> fits = FittingName(*cp437)) {
      fitting.push_back({DosName(*fits), rank});
    } else {
      by_stem[ShortStemOf(*cp437)].push_back(order[rank]);
    }
  }
  std::stable_sort(fitting.begin(), fitting.end(),
                   [](const Fitting& a, const Fitting& b) { return a.name < b.name; });
  std::vector<DosName> taken;  // the fitting names kept, sorted
  taken.reserve(fitting.size());
  std::vector<std::uint32_t> clashing;  // ranks of fitting names another one kept
  for (const Fitting& fit : fitting) {
    if (!taken.empty() && taken.back() == fit.name) {
      clashing.push_back(fit.rank);
      continue;
    }
    taken.push_back(fit.name);
    names[order[fit.rank]] = fit.name;
  }
  fitting = {};
  std::sort(clashing.begin(), clashing.end());
  for (const std::uint32_t rank : clashing) {
    by_stem[ShortStemOf(*SeenCp437(host_names[order[rank]]))].push_back(order[rank]);
  }
  // The ranks of a stem's members were added in sorted order, the clashing ones after
  // the long ones: put each stem's members back in sorted order.
  std::vector<std::uint32_t> rank_of(clashing.empty() ? 0 : host_names.size());
  if (!clashing.empty()) {
    for (std::uint32_t rank = 0; rank < count; ++rank) rank_of[order[rank]] = rank;
  }
  std::unordered_set<std::string> made;  // short names given so far
  const auto is_taken = [&](const std::string& name) {
    return std::binary_search(taken.begin(), taken.end(), DosName(name)) || made.count(name) != 0;
  };
  for (auto& [stem, members] : by_stem) {
    if (!clashing.empty()) {
      std::stable_sort(members.begin(), members.end(),
                       [&](std::uint32_t a, std::uint32_t b) { return rank_of[a] < rank_of[b]; });
    }
    unsigned number = 1;
    for (const std::uint32_t i : members) {
      std::string name = ShortName(stem, number++);
      while (is_taken(name)) name = ShortName(stem, number++);
      if (name.size() > DosName::kMaxSize) break;  // ten million of a stem: the rest unseen
      made.insert(name);
      names[i] = DosName(name);
    }
  }
  return names;
}

std::vector<std::optional<std::string>> DosNamesOf(std::span<const std::string> host_names) {
  const std::vector<std::string_view> views(host_names.begin(), host_names.end());
  const std::vector<std::optional<DosName>> kept =
      DosNamesOf(std::span<const std::string_view>(views));
  std::vector<std::optional<std::string>> names;
  names.reserve(kept.size());
  for (const std::optional<DosName>& name : kept) {
    names.push_back(name ? std::optional<std::string>(std::string(*name)) : std::nullopt);
  }
  return names;
}

}  // namespace platform
