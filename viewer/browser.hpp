#pragma once
// The browser: the list window with its highlight bar over the logo, the info panel, the
// speed word and the news line, and the key loop that moves the highlight, changes the
// speed, opens the group mask dialog, shows a file and leaves.

#include <cstdint>

#include "platform/pc.hpp"
#include "viewer/viewer_state.hpp"

namespace viewer {

// Draws the screen and runs the key loop, showing a file on each Enter; returns after Esc
// with `QuitFlag` 1, or right after the group mask dialog with `QuitFlag` unchanged.
void Browse(platform::Pc& pc, ViewerState& state);

// At (4, i + 5) for every entry i: the list colour, then the entry unchanged.
void DrawListWindow(platform::Pc& pc, const ViewerState& state);

// The speed word, six columns at (8, 25): FAST, MEDiUM or SLOW.
void ShowSpeed(platform::Pc& pc, const ViewerState& state);

// The four moves of the highlight, each with its bar animation and the info lookup. Each
// expects its condition to hold (the browser checks it).
void StepDown(platform::Pc& pc, ViewerState& state);
void StepUp(platform::Pc& pc, ViewerState& state);
void ScrollDown(platform::Pc& pc, ViewerState& state);
void ScrollUp(platform::Pc& pc, ViewerState& state);

}  // namespace viewer
