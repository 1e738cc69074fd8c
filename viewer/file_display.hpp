#pragma once
// The display of one art file: its bytes go unchanged to standard output, up to its first
// byte 26, line by line at the chosen speed, with pause and abort, then the end prompt.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc.hpp"
#include "viewer/viewer_state.hpp"

namespace viewer {

// The file name that a key names: the key without the blanks that pad its base name.
std::string FileNameOfKey(std::string_view key);

// The pause after each line: 55 ms SLOW, 20 ms MEDIUM, none at FAST or any other value.
std::uint32_t LinePauseMs(std::uint8_t display_speed);

// Shows the file that `key` names (at most its first 12 characters count). An empty key
// names no file: nothing is opened, nothing is drawn, and the call returns at once.
void ShowArtFile(platform::Pc& pc, const ViewerState& state, std::string_view key);

}  // namespace viewer
