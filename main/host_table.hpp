#pragma once
// The hosts zarneview runs on, one row each in host_table.cpp.

#include <memory>
#include <vector>

#include "hosts/common/command_line.hpp"

namespace zarne_main {

// One choice per row, in the table's order (the order of the usage text).
std::vector<std::unique_ptr<host_common::HostChoice>> MakeHostTable();

}  // namespace zarne_main
