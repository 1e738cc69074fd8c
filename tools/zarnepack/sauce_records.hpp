#pragma once
// Info records made from the SAUCE records of the maker's own art files: the author as
// the artist, the title (or else the first comment line) as the description.

#include <string>
#include <vector>

#include "packdata/info_record.hpp"
#include "platform/pc.hpp"

namespace zarnepack {

struct SauceFill {
  std::vector<packdata::InfoRecord> records;  // in the order the search finds the files
  std::vector<std::string> warnings;          // one line each, for the pack maker
};

// A record for every "*.ZAR" file of the machine's directory whose key is not among
// `keys_given` and whose SAUCE record names an author or a title. A file without SAUCE
// gets nothing; one whose record is cut, counts missing comment lines, holds control
// bytes or can't be read gets a warning (and, where the fields are still good, its
// record, cleaned).
SauceFill RecordsFromSauce(platform::Pc& pc, const std::vector<std::string>& keys_given);

}  // namespace zarnepack
