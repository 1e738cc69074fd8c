#pragma once
// The terminal host's part of the command line: its options, their usage lines, its run.

#include <memory>

#include "hosts/common/command_line.hpp"

namespace terminal {

std::unique_ptr<host_common::HostChoice> MakeHostChoice();

}  // namespace terminal
