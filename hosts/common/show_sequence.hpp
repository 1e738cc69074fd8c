#pragma once
// --show of several files: the host's part, which draws them one after another on one
// machine. Between two drawings the host waits for a key of its own, which never reaches
// a program: Enter or Space draws the next, Esc ends the shows (and stays typed, so that
// the key wait at the end of a show takes it at once), other keys are passed over, and a
// Ctrl-Break ends the run as it ends any. The headless host's key script types them.

#include <span>
#include <string>
#include <vector>

#include "platform/pc.hpp"

namespace host_common {

struct Show {
  std::string name;          // for the user, when it is skipped
  platform::ProgramFn draw;  // draws it on the machine (platform::ShowFile)
};

// Draws `shows` in turn on `pc`, within the run of one program. A show that fails (a
// run-time error: its file can't be read; or an end by the pack drive, which notes why) is
// skipped with no key to wait for; the names of those skipped are returned.
std::vector<std::string> DrawShows(platform::Pc& pc, std::span<const Show> shows);

}  // namespace host_common
