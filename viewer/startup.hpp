#pragma once
// The viewer mode: decryption, start values, the white flash and fade, `ListCycle`, and
// the shutdown.

#include "platform/pc.hpp"
#include "viewer/viewer_state.hpp"

namespace viewer {

// Steps 5 to 12 of the start-up: from the decryption of the data files to the end.
void RunViewer(platform::Pc& pc, ViewerState& state);

}  // namespace viewer
