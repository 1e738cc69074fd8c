#pragma once
// Art in the scene formats the console can't draw (binary text, XBin, PCBoard, Avatar,
// Artworx, iCE Draw, Tundra), seen by the program as an ANSI stream that draws its cells:
// what the drive supplies for such an entry, made when the program first opens it. An
// ANSI file is left as it is. Either way the drive is told the piece's look (its iCE
// colours) for the display that opens it. What a conversion finds wrong with a file is
// noted for the user, who reads it once the screen is given back.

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
// signature, its SAUCE or that name), else its own bytes; with the piece's look.
platform::EntryContent ConsoleContent(std::string host_name,
                                      std::shared_ptr<ConversionNotes> notes);

// What the drive is told of an entry the program opens, where `is_art` says it is art:
// from its name, its first bytes' signature and its SAUCE record (its last bytes), whether
// it converts (ConsoleContent) or goes as it is, and the look of its piece. Other entries
// go as they are, with no look.
platform::EntryJudgement JudgeArt(const platform::DriveEntry& entry,
                                  std::span<const std::uint8_t> head,
                                  std::span<const std::uint8_t> tail,
                                  const std::shared_ptr<ConversionNotes>& notes);

// Has the drive judge each entry that `is_art` takes as JudgeArt does, when the program
// opens it. Nothing is read before: a pack of any size starts as fast as its listing, an
// archive's entries are judged as they are read out at their first open, and the program
// sees no difference, since it learns a file's size and bytes only by opening it.
void ConvertArtAtOpen(platform::PackDrive& drive,
                      std::function<bool(const platform::DriveEntry&)> is_art,
                      std::shared_ptr<ConversionNotes> notes);

// A viewer pack, in a directory or an archive: the drive goes on seeing every entry under
// its own name, and each file of a group's extension in a decoded format (an .ANS that is
// an XBin by its signature, or by its SAUCE, a .BIN named as a group's) converts when
// opened. Returns where the notes go.
std::shared_ptr<ConversionNotes> ConvertGroupFiles(platform::PackDrive& drive);

}  // namespace madepack
