#include "display/animation_pace.hpp"

// Alone in its file, so that a program linking a definition of its own (the session fuzz
// target) leaves this one out of the link.
namespace display {

AnimationPace CurrentAnimationPace() { return AnimationPace::kFull; }

}  // namespace display
