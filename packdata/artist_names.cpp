#include "packdata/artist_names.hpp"

namespace packdata {
namespace {

// Each name: its letters in groups of one to three, each group behind its colour sequence,
// closed by a reset to the default colours.
constexpr std::string_view kKestrel =
    "\x1B[0;34mK"  // blue
    "\x1B[1me"     // bright blue
    "\x1B[37ms"    // bright white
    "\x1B[0mt"     // light grey
    "\x1B[1;30mr"  // dark grey
    "\x1B[0me"     // light grey
    "\x1B[1ml"     // bright white
    "\x1B[0m";
constexpr std::string_view kPaleOrbit =
    "\x1B[0;1;35mPa"  // bright magenta
    "\x1B[30ml"       // dark grey
    "\x1B[0;35me "    // magenta
    "\x1B[1mO"        // bright magenta
    "\x1B[0;35mr"     // magenta
    "\x1B[1;30mb"     // dark grey
    "\x1B[0;35mi"     // magenta
    "\x1B[1mt"        // bright magenta
    "\x1B[0m";
constexpr std::string_view kNinefold =
    "\x1B[0;1;30mNi"  // dark grey
    "\x1B[0;36mn"     // cyan
    "\x1B[1me"        // bright cyan
    "\x1B[30mfo"      // dark grey
    "\x1B[0;36ml"     // cyan
    "\x1B[1md"        // bright cyan
    "\x1B[0m";

constexpr std::array<std::string_view, kArtistCount> kColoured = {kKestrel, kPaleOrbit, kNinefold};
constexpr std::array<std::string_view, kArtistCount> kPlain = {"Kestrel", "Pale Orbit", "Ninefold"};

// Each coloured name fits the 70 characters of a record's artist field.
static_assert(kKestrel.size() <= 70 && kPaleOrbit.size() <= 70 && kNinefold.size() <= 70);

constexpr bool IsArtist(int number) { return number >= 1 && number <= kArtistCount; }

}  // namespace

std::string_view ArtistName(int number) {
  return IsArtist(number) ? kColoured[static_cast<std::size_t>(number - 1)] : "";
}

std::string_view ArtistPlainName(int number) {
  return IsArtist(number) ? kPlain[static_cast<std::size_t>(number - 1)] : "";
}

int ArtistNumberOf(std::string_view coloured) {
  for (int number = 1; number <= kArtistCount; ++number) {
    if (ArtistName(number) == coloured) return number;
  }
  return 0;
}

}  // namespace packdata
