#pragma once
// Art in the scene formats the console can't draw (binary text, XBin, PCBoard, Avatar,
// Artworx, iCE Draw, Tundra), seen by the program as an ANSI stream that draws its cells:
// what the drive supplies for such an entry, made when the program first opens it. An
// ANSI file is supplied as it is. What a conversion finds wrong with a file is noted for
// the user, who reads it once the screen is given back.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pack_drive.hpp"

namespace madepack {

// The notes of a run's conversions, one line each: "'NAME': what is wrong".
class ConversionNotes {
 public:
  void Add(std::string_view host_name, const std::vector<std::string>& notes);
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

// The content for the entry `host_name` (its name in the pack, which names its format):
// its cells as the console's stream when its format is one the decoders read (by its
// signature, its SAUCE or that name), else its own bytes.
platform::EntryContent ConsoleContent(std::string host_name,
                                      std::shared_ptr<ConversionNotes> notes);

// Whether the drive's `entry` is in a decoded format, known without reading it whole: by
// its SAUCE record (`tail`: its last bytes as PackDrive::ReadTails gives them), its name,
// and for a directory's file also its first bytes' signature. An archive's entries are not
// opened one by one for their signatures: that would read the archive again for each.
bool IsDecodedFormat(platform::PackDrive& drive, const platform::DriveEntry& entry,
                     std::span<const std::uint8_t> tail);

// Gives the drive's entries the content of ConsoleContent where `convert` says so, each
// entry seen as it is now. The decision is made before the program starts, so that a
// file the console draws as it is is never read whole for it.
void SupplyConsoleContent(platform::PackDrive& drive,
                          const std::function<bool(const platform::DriveEntry&)>& convert,
                          const std::shared_ptr<ConversionNotes>& notes);

// A viewer pack in a directory: the drive goes on seeing every entry under its own name,
// and each file of a group's extension in a decoded format (an .ANS that is an XBin by its
// signature, or by its SAUCE) converts when opened. An archive's files are seen as they
// are: knowing their formats would take a pass over the archive before the start. Returns
// where the notes go.
std::shared_ptr<ConversionNotes> ConvertGroupFiles(platform::PackDrive& drive);

}  // namespace madepack
