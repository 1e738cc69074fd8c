#pragma once
// --show: draws a host file as the console driver draws it.

#include <string>

#include "platform/dos_directory.hpp"
#include "platform/pc.hpp"

namespace platform {

// Whether the host file at `path` can be opened for reading (a directory can't).
bool CanReadHostFile(const std::string& path);
// Clears the screen and sends the file's bytes up to its first byte 26 through the
// console driver. After every 4096 bytes a Ctrl-Break ends the program and Esc ends the
// drawing (and stays typed, for the key that ends the show).
void ShowFile(Pc& pc, const std::string& path);
// The same for a file found in a directory (a pack entry, or its copy in the layer).
void ShowFile(Pc& pc, const HostEntry& entry);

}  // namespace platform
