#pragma once
// How a session on a real screen ends, the same in every such host.

#include "platform/host.hpp"
#include "platform/pc.hpp"

namespace host_common {

// The exit codes after which the program's last text is its message (a stop with 1 or 2,
// a run-time error), to be printed again once the screen is given back.
bool EndsWithMessage(int exit_code);

// After the program's normal end (--show): one key, or a Ctrl-Break, ends the display.
int WaitForKeyAtEnd(platform::Host& host, platform::Pc& pc);

}  // namespace host_common
