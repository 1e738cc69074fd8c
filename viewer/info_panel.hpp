#pragma once
// The info panel's lookup: artist and description of the highlighted file.

#include "platform/pc.hpp"
#include "viewer/viewer_state.hpp"

namespace viewer {

// Fills the artist (11..23) and description (33..78) fields of row 23 from the info
// database for entry `CurrentLine` of `ListWindow`, or blanks them.
void LookupInfo(platform::Pc& pc, ViewerState& state);

}  // namespace viewer
