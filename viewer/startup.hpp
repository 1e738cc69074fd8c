#pragma once
// The viewer mode: decryption, start values, the white flash and fade, `ListCycle`, and
// the shutdown.

#include "platform/pc.hpp"
#include "viewer/viewer_state.hpp"

namespace viewer {

// From the decryption of the data files to the end: binds and opens the temporary files,
// sets the start values, flashes and fades the palette, runs `ListCycle` and shuts down,
// erasing the temporary files. A stop or a run-time error on the way ends the program at
// once, without the shutdown.
void RunViewer(platform::Pc& pc, ViewerState& state);

// Builds the list and browses it, again after every use of the group mask dialog, until
// the browser is left with Esc; returns with `ListFile` open for reading.
void ListCycle(platform::Pc& pc, ViewerState& state);

}  // namespace viewer
