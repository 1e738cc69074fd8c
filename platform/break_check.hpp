#pragma once
// The break check: how long work of the platform (reading an archive) learns that the
// user asked the run to end at once (a Ctrl-Break typed while the machine is busy, the
// window closed). The host installs a check for as long as it shows the machine; the work
// asks between its steps, so that a run ends within a step of the request. A host's check
// is cheap to ask often: it looks at its input itself at most every few milliseconds.
// Without a check installed nothing ever asks to break (the tools, the headless host,
// whose signals end the process in their handlers).

#include <functional>

namespace platform {

// True when the run is to end now, as at a Ctrl-Break.
using BreakCheck = std::function<bool()>;

// Installs `check` for the scope's life; the check installed before comes back after.
class ScopedBreakCheck {
 public:
  explicit ScopedBreakCheck(BreakCheck check);
  ~ScopedBreakCheck();
  ScopedBreakCheck(const ScopedBreakCheck&) = delete;
  ScopedBreakCheck& operator=(const ScopedBreakCheck&) = delete;

 private:
  BreakCheck previous_;
};

// Whether the installed check asks to break now (false without one).
bool BreakRequested();

// Ends the run as a Ctrl-Break does (ProgramEnd with kExitCtrlBreak) when BreakRequested().
void EndOnBreak();

}  // namespace platform
