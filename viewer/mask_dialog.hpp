#pragma once
// The group mask dialog over the browser: the ten groups' marks, switched with Space.

#include "platform/pc.hpp"
#include "viewer/viewer_state.hpp"

namespace viewer {

// Runs the dialog until Esc; `GroupMask` carries the choice.
void RunMaskDialog(platform::Pc& pc, ViewerState& state);

}  // namespace viewer
