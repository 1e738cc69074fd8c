#pragma once
// Helpers of the tests of the DOS file services: a fresh temporary directory, and the
// run-time error an action raises.

#include <filesystem>

#include "platform/program_end.hpp"
#include "tests/support/temp_dir.hpp"

namespace dos_test {

namespace fs = std::filesystem;

using TempDir = test_support::TempDir;

// The number of the run-time error that `action` raises, or 0 when it raises none.
template <class Action>
int RunTimeErrorOf(Action&& action) {
  try {
    action();
  } catch (const platform::RunTimeError& error) {
    return error.number;
  }
  return 0;
}

}  // namespace dos_test
