#pragma once
// How the opening fade and the closing animation are played. Every program plays them in
// full. The session fuzz target links a definition of its own that asks for their end
// states only: there they take a fixed share of every run, depend on no input and show
// on no dump (no key is polled while they play), so each run costs a fraction.

namespace display {

enum class AnimationPace : unsigned char {
  kFull,           // every frame, every step, every pause
  kEndStatesOnly,  // the state each ends in, reached at once, its pauses taken as one
};

// The pace of this program; display/animation_pace.cpp gives kFull.
AnimationPace CurrentAnimationPace();

}  // namespace display
