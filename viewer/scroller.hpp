#pragma once
// The news line on the top row, one step per pass of a key loop.

#include "platform/pc.hpp"
#include "viewer/viewer_state.hpp"

namespace viewer {

// Moves the news line one character on, waits up to 3500 keyboard polls, and ends with
// the cursor at the console's saved position.
void ScrollerStep(platform::Pc& pc, ViewerState& state);

}  // namespace viewer
