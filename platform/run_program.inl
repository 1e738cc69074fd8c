#pragma once
// The body of RunProgram (a template, so that the program may be any callable).

namespace platform {

template <class Program>
int RunProgram(Pc& pc, Program&& program) {
  try {
    program();
    return kExitNormal;
  } catch (const ProgramEnd& end) {
    return end.exit_code;
  } catch (const RunTimeError& error) {
    ReportRunTimeError(pc, error);
    return kExitRunTimeError;
  }
}

}  // namespace platform
