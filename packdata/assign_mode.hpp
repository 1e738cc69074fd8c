#pragma once
// The pack maker's assign mode: artist and description for each "*.ZAR" file, written as
// the encrypted info database.

#include "platform/pc.hpp"

namespace packdata {

void RunAssignMode(platform::Pc& pc);

}  // namespace packdata
