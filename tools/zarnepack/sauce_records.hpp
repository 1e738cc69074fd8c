#pragma once
// Info records made from the SAUCE records of a pack's art files, of all ten groups: the
// author (and group) as the artist, the title (or else the first comment line) as the
// description, cut as the info panel shows them.

#include <cstddef>
#include <string>
#include <vector>

#include "packdata/info_record.hpp"
#include "platform/pc.hpp"

namespace zarnepack {

struct SauceFill {
  std::vector<packdata::InfoRecord> records;  // in the order the search finds the files
  std::vector<std::string> warnings;          // one line each, for the pack maker
};

// A record for every file of the ten groups in the machine's directory whose key is not
// among `keys_given` and whose SAUCE record names an author or a title, in group order;
// the artist keeps at most `artist_width` characters. A file without SAUCE gets nothing;
// one whose record is cut, counts missing comment lines, holds control bytes or can't be
// read gets a warning (and, where the fields are still good, its record, cleaned).
SauceFill RecordsFromSauce(platform::Pc& pc, const std::vector<std::string>& keys_given,
                           std::size_t artist_width);

}  // namespace zarnepack
