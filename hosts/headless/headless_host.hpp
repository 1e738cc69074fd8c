#pragma once
// The headless host: scripted keys, a virtual clock and screen dumps (see the README's
// "Headless host" section for the exact contract that tests and tools rely on).

#include <optional>
#include <string>

#include "platform/pc.hpp"

namespace headless {

struct Options {
  std::optional<std::string> keys;       // the key script, or @PATH
  std::optional<std::string> dump_file;  // dumps are appended here
};

// Runs `program` on a new machine in the current directory and returns the exit code:
// the program's, 124 when the key script ran out, or 2 with a message on standard error
// for a bad key script or a dump file that can't be written.
int Run(const Options& options, const platform::ProgramFn& program);

}  // namespace headless
