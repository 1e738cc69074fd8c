#include "viewer/program.hpp"

namespace viewer {

void ProgramMain(platform::Pc& /*pc*/, std::span<const std::string> /*arguments*/) {}

}  // namespace viewer
