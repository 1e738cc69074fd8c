#pragma once
// The viewer's temporary files, left in a pack by a run that didn't end normally (or by
// the maker's own tools): the plain database, the plain news text and the list file.

#include <string>
#include <vector>

#include "platform/pc.hpp"

namespace zarnepack {

// One line for each temporary file found in the machine's directory, naming it. The list
// file is found also under a name whose tenth character an archiver or a copy changed.
std::vector<std::string> LeftoverFiles(platform::Pc& pc);

}  // namespace zarnepack
