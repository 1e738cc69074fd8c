#pragma once
// A pack made on the fly for art as found: a drive with neither ZARNE.DAT nor ZARNE.TRN.
// Every art file of the drive (known by its extension; folders are not listed) is seen
// under a *.ZAR name made by the short-name rules from its name without its extension, and
// under that name only, so that the list shows it at start as the house group. The layer
// gets ZARNE.DAT, a record for each of them from its SAUCE record (or its long name), and
// ZARNE.TRN, the news line. A file in a scene format the console can't draw is seen as an
// ANSI stream of its cells (console_content.hpp). Nothing is copied or converted at
// start, and nothing is written anywhere but the layer.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "madepack/console_content.hpp"
#include "packdata/info_record.hpp"
#include "platform/pack_drive.hpp"

namespace madepack {

// Whether the drive is art as found, not a viewer pack: neither data file is there.
bool IsArtAsFound(platform::PackDrive& drive);

struct MadeFile {
  std::string dos_name;   // the name it is seen under, "SUNSET~1.ZAR"
  std::string long_name;  // its name in the pack (UTF-8)
  bool has_sauce = false;
  packdata::InfoRecord record;
};

struct MadePack {
  std::vector<MadeFile> files;   // in the drive's order
  std::string description_file;  // the pack's file the news line quotes (UTF-8), if any
  std::string news;              // the plain news text
  // What converting its files for the console finds wrong with them, as they are opened.
  std::shared_ptr<ConversionNotes> notes;
};

// Lays the made pack on `drive`: sees its art files only, under their *.ZAR names, and
// writes the encrypted data files into its layer. `pack_name` is what the news line calls
// the pack. Returns what it laid. PackError when the layer can't be written.
MadePack LayMadePack(platform::PackDrive& drive, std::string_view pack_name);

// The news line of the drive's pack (MadePackNews), quoting the pack's description file
// where the drive has one; `pieces` is how many files it says the pack shows.
struct PackNews {
  std::string text;              // the plain news text
  std::string description_file;  // the file quoted (UTF-8), if any
};
PackNews NewsOfDrive(platform::PackDrive& drive, std::string_view pack_name, std::size_t pieces);

// The name of the pack at `path` as the news line gives it: the last part of the path
// ("." and a path ending in '/' named by the folder they lead to).
std::string PackNameOf(const std::string& path);

}  // namespace madepack
