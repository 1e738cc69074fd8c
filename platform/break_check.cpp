/*
 * Holds one process-wide check in a static, which scopes swap in and out and EndOnBreak() turns
 * into a thrown ProgramEnd.
 */
#include "platform/break_check.hpp"

#include <utility>

#include "platform/program_end.hpp"

namespace platform {
namespace {

BreakCheck& Installed() {
  static BreakCheck check;
  return check;
}

}  // namespace

ScopedBreakCheck::ScopedBreakCheck(BreakCheck check)
    : previous_(std::exchange(Installed(), std::move(check))) {}

// Scopes must end in reverse order: were the outer to end first, the inner's end would reinstall
// the outer's check.
ScopedBreakCheck::~ScopedBreakCheck() { Installed() = std::move(previous_); }

bool BreakRequested() {
  const BreakCheck& check = Installed();
  return check && check();
}

void EndOnBreak() {
  if (BreakRequested()) throw ProgramEnd{kExitCtrlBreak};
}

}  // namespace platform
