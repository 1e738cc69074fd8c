#pragma once
// The ten art groups: the order in which their files are listed, and the order of the
// marks in the group mask dialog (groups 1 to 5 in its left column, 6 to 10 in its right).

#include <array>
#include <string_view>

namespace packdata {

inline constexpr int kGroupCount = 10;

struct ArtGroup {
  std::string_view pattern;  // the directory search's pattern
  std::string_view label;    // as the mask dialog's box names it
};

// Index 0 is group 1, the pack maker's own art (the files the info database describes).
inline constexpr std::array<ArtGroup, kGroupCount> GroupTable = {{
    {"*.ZAR", "ZARNE"},
    {"*.ACD", "ACiD"},
    {"*.ICE", "iCE"},
    {"*.IMA", "iMAGE"},
    {"*.NEM", "NEMESiS"},
    {"*.MAX", "MAX"},
    {"*.BAD",
     "B\x92"
     "D"},
    {"*.TRI", "TRiBE"},
    {"*.EVI", "EViL"},
    {"*.ANS", "ANSi"},
}};
inline constexpr std::string_view kHouseArtPattern = GroupTable[0].pattern;

}  // namespace packdata
