#pragma once
// The window host's part of the command line: its options, their usage lines, its run.

#include <memory>

#include "hosts/common/command_line.hpp"

namespace window {

std::unique_ptr<host_common::HostChoice> MakeHostChoice();

}  // namespace window
