#pragma once
// The commands that live in files of their own, and the fault of a command line that
// every command may report (exit code 2, with a hint at --help).

#include <string>
#include <vector>

namespace zarnepack {

struct UsageError {
  std::string message;
};

// `news [--pause CHAR] TEXT OUT`: the UTF-8 news text TEXT to the encrypted news file OUT.
// Returns the exit code; `args` starts with the command's name.
int NewsCommand(const std::vector<std::string>& args);

}  // namespace zarnepack
