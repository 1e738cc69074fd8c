#pragma once
// The texts of the info panel's two fields as records hold them: the artist (with its
// colour sequences, 13 characters shown in the panel) and the description (46), made
// from what a file says of itself.

#include <cstddef>
#include <string>
#include <string_view>

#include "artformats/sauce_record.hpp"

namespace madepack {

// How many visible characters the info panel's fields show; a longer artist runs on over
// its bracket, a longer description can't be stored.
inline constexpr std::size_t kArtistPanelWidth = 13;
inline constexpr std::size_t kDescriptionWidth = 46;

// The number of characters of a stored artist field that the screen shows (its colour
// sequences left out).
std::size_t VisibleLength(std::string_view stored);

// `cp437` as a field showing `width` characters: control bytes (0..31, 127) left out, at
// most its first `width` characters kept, spaces at its ends trimmed.
std::string PanelText(std::string_view cp437, std::size_t width);

// The artist a SAUCE record names, for a field that shows `width` characters: the
// author, with "/" and the group behind it where that fits; a built-in artist's plain
// name as that artist's coloured name. A name that doesn't fit keeps its first
// characters. Empty when the record names no author.
std::string ArtistOfSauce(const artformats::SauceRecord& sauce, std::size_t width);

// The description a SAUCE record gives: its title, else its first comment line, cut to
// the panel's width. Empty when it has neither.
std::string DescriptionOfSauce(const artformats::SauceRecord& sauce);

}  // namespace madepack
