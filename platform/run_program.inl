#pragma once
// The body of RunProgram (a template, so that the program may be any callable).

#include <type_traits>

namespace platform {

template <class Program>
int RunProgram(Pc& pc, Program&& program) {
  try {
    if constexpr (std::is_invocable_v<Program&, Pc&>) {
      program(pc);
    } else {
      program();
    }
    return kExitNormal;
  } catch (const ProgramEnd& end) {
    return end.exit_code;
  } catch (const RunTimeError& error) {
    ReportRunTimeError(pc, error);
    return kExitRunTimeError;
  }
}

}  // namespace platform
