#include "viewer/startup.hpp"

#include "display/palette.hpp"
#include "display/title_outro.hpp"
#include "packdata/crypt_file.hpp"
#include "packdata/pack_files.hpp"
#include "viewer/browser.hpp"
#include "viewer/file_list.hpp"

namespace viewer {
namespace {

void SetStartValues(ViewerState& state) {
  state.CurrentIndex = 1;
  state.CurrentLine = 1;
  state.GroupMask.fill(0);
  state.GroupMask[0] = 1;
  state.FileCount = 1;
  state.QuitFlag = 0;
  state.DisplaySpeed = kSpeedFast;
}

void ShutDown(platform::Pc& pc, ViewerState& state) {
  state.ListFile.Close();
  pc.Dos().Erase(packdata::kListFileName);
  state.ScrollerFile.Close();
  pc.Dos().Erase(packdata::kPlainNewsName);
  pc.Dos().Erase(packdata::kPlainDatabaseName);
  display::PlayTitleOutro(pc, state.Palette);
  display::ShowCursor(pc);
}

}  // namespace

void ListCycle(platform::Pc& pc, ViewerState& state) {
  for (;;) {
    BuildList(pc.Dos(), state);
    Browse(pc, state);
    if (state.QuitFlag == 1) return;
    state.ListFile.Close();
    state.CurrentLine = 1;
    state.CurrentIndex = 1;
  }
}

void RunViewer(platform::Pc& pc, ViewerState& state) {
  packdata::DecryptDataFiles(pc);
  // Each lookup opens and closes it.
  state.InfoFile.Assign(pc.Dos(), packdata::kPlainDatabaseName);
  state.ScrollerFile.Assign(pc.Dos(), packdata::kPlainNewsName);
  state.ScrollerFile.Reset();
  state.ListFile.Assign(pc.Dos(), packdata::kListFileName);
  state.ListFile.Rewrite();
  SetStartValues(state);
  // The screen stays black from here until the browser restores the palette after its
  // first drawing.
  state.Palette.WhitePalette(pc);
  state.Palette.FadePalette(pc, 0, 63);
  ListCycle(pc, state);
  ShutDown(pc, state);
}

}  // namespace viewer
