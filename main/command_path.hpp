#pragma once
// What a path on the command line names: a pack (a directory, or a file that opens as an
// archive), another file (drawn as it is), or nothing that can be opened. A file with an
// art file's name is taken as art without being tried as an archive.

#include <memory>
#include <string>

#include "platform/pack_drive.hpp"

namespace zarne_main {

struct OpenedPath {
  enum class Kind { kNothing, kPack, kFile };
  Kind kind = Kind::kNothing;
  std::shared_ptr<platform::PackDrive> drive;  // kPack: the pack, open over its layer
  std::string error;                           // kNothing: why, for the user (names in it escaped)
};

// The ending signals must remove the layer already (host_common::RemoveLayerOnEndingSignals):
// a pack is opened over a new one.
OpenedPath OpenPath(const std::string& path);

}  // namespace zarne_main
