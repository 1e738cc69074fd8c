#pragma once
// What the viewer makes of one art file of a pack, for check: its format, what its SAUCE
// record asks for, whether it is wider than the console's 80 columns, and whether it
// converts to the console's stream cleanly (the problems as warnings).

#include <string>
#include <vector>

#include "platform/pack_drive.hpp"

namespace zarnepack {

struct FileFormat {
  std::string line;                   // "XBin, SAUCE: iCE colours; converts cleanly"
  std::vector<std::string> warnings;  // "'name': XBin: what is wrong"
};

// Reads the entry's own bytes (at most as much as the viewer reads of a decoded file).
FileFormat CheckFileFormat(platform::PackDrive& drive, const platform::DriveEntry& entry);

}  // namespace zarnepack
