// The session fuzz target's pace of the animations: their end states only (see
// display/animation_pace.hpp). Linked into the libFuzzer program alone; its replay plays
// them in full.
#include "display/animation_pace.hpp"

namespace display {

AnimationPace CurrentAnimationPace() { return AnimationPace::kEndStatesOnly; }

}  // namespace display
