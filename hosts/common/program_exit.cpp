#include "hosts/common/program_exit.hpp"

namespace host_common {

bool EndsWithMessage(int exit_code) {
  return exit_code == 1 || exit_code == 2 || exit_code == platform::kExitRunTimeError;
}

int WaitForKeyAtEnd(platform::Host& host, platform::Pc& pc) {
  host.Present(pc);
  platform::Keyboard& keyboard = pc.Keys();
  while (!keyboard.HasKey() && !keyboard.BreakPending()) {
    host.WaitForKeys(keyboard, platform::kForever);
  }
  return keyboard.BreakPending() ? platform::kExitCtrlBreak : platform::kExitNormal;
}

}  // namespace host_common
