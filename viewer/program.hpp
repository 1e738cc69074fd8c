#pragma once
// The program's entry: start-up, the mode choice by the first argument, and the end.

#include <span>
#include <string>

#include "platform/pc.hpp"

namespace viewer {

// "/ASSIGN" exactly, as the first argument, runs the assign mode; anything else the viewer.
void ProgramMain(platform::Pc& pc, std::span<const std::string> arguments);

}  // namespace viewer
