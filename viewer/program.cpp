#include "viewer/program.hpp"

#include <string_view>

#include "packdata/assign_mode.hpp"
#include "viewer/startup.hpp"
#include "viewer/viewer_state.hpp"

namespace viewer {

void ProgramMain(platform::Pc& pc, std::span<const std::string> arguments) {
  // Lives for the whole run, as the DOS program's globals did.
  static_assert(sizeof(ViewerState) < 64 * 1024);
  ViewerState state;

  state.Palette.SavePalette(pc);
  display::HideCursor(pc);
  state.ScrollerLine = std::string_view(
      "                                                                              ");

  // Only the first argument is looked at, and only "/ASSIGN" exactly selects the assign
  // mode.
  if (!arguments.empty() && arguments.front() == "/ASSIGN") {
    packdata::RunAssignMode(pc);
    display::ShowCursor(pc);
    return;
  }
  RunViewer(pc, state);
}

}  // namespace viewer
