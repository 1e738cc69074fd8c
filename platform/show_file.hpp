#pragma once
// --show: draws a host file as the console driver draws it, or cells straight into the
// screen buffer.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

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

// A host path as an entry (relative to the current directory).
HostEntry HostPathEntry(const std::string& path);

// What is read of a file to choose how to show it: when it is a regular file, its size,
// its first `head_bytes` and its last `tail_bytes` (of a pipe or a device, nothing). A file that
// can't be opened is a run-time error with its DOS number.
struct FileEnds {
  bool regular = false;
  std::uint64_t size = 0;
  std::vector<std::uint8_t> head;
  std::vector<std::uint8_t> tail;
};
FileEnds ReadFileEnds(const HostEntry& entry, std::size_t head_bytes, std::size_t tail_bytes);
// The first `max_bytes` of the file (all of a smaller one); a run-time error when it
// can't be opened or read.
std::vector<std::uint8_t> ReadFileBytes(const HostEntry& entry, std::size_t max_bytes);

// Clears the screen and places rows of 80 cells (two bytes a cell, as the screen holds
// them) straight into the screen buffer, each exactly, as the console would leave the same
// cells sent as a stream with CR LF after each row: past row 25 the screen scrolls and the
// rows that leave its top are kept; the cursor ends at the start of the row after the
// last. A Ctrl-Break or Esc is looked for as ShowFile looks for them.
void ShowCellRows(Pc& pc, std::span<const std::uint8_t> rows);

}  // namespace platform
