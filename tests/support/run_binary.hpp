#pragma once
// Runs the built zarneview (ZARNE_BINARY) as a user would, through the shell, in a given
// directory, and keeps its exit code and both outputs.

#include <stdlib.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.hpp"

namespace test_support {

// `arg` as one word for the shell, whatever it holds.
inline std::string ShellQuote(const std::string& arg) {
  std::string quoted = "'";
  for (const char c : arg) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted.push_back(c);
    }
  }
  return quoted + "'";
}

struct Outcome {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// zarneview with `args` in `dir`, standard input from /dev/null.
inline Outcome RunBinary(const std::vector<std::string>& args, const std::string& dir) {
  const TempDir scratch("zarne-run");
  std::string command = "cd " + ShellQuote(dir) + " && " + ShellQuote(ZARNE_BINARY);
  for (const std::string& arg : args) command += " " + ShellQuote(arg);
  command += " >" + ShellQuote(scratch.File("out")) + " 2>" + ShellQuote(scratch.File("err")) +
             " </dev/null";
  const int status = std::system(command.c_str());
  Outcome outcome;
  outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.out = scratch.Get("out");
  outcome.err = scratch.Get("err");
  return outcome;
}

}  // namespace test_support
