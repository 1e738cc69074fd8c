#pragma once
// The three built-in artists, each stored as its letters in groups of one to three, each
// group behind one colour sequence, closed by "ESC[0m".

#include <array>
#include <string_view>

namespace packdata {

inline constexpr int kArtistCount = 3;

// The coloured name of artist 1..3 (empty for any other number).
std::string_view ArtistName(int number);
// The plain letters of artist 1..3 ("Kestrel", "Pale Orbit", "Ninefold"; empty for any
// other number).
std::string_view ArtistPlainName(int number);
// The number of the artist whose coloured name is `coloured`, or 0.
int ArtistNumberOf(std::string_view coloured);

}  // namespace packdata
