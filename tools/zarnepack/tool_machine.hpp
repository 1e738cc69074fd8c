#pragma once
// The machine that zarnepack does its work on: a stand-in PC whose files live in one host
// directory, with no screen and no keys. What the program's code writes to standard output
// (the data files' stop messages) is kept, so that a failure reaches the user as a message
// on standard error rather than as text on an emulated screen.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/pack_drive.hpp"
#include "platform/pc.hpp"

namespace zarnepack {

// A command's failure, with the text for the user.
class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ToolMachine {
 public:
  explicit ToolMachine(std::string directory);
  // A machine on the pack drive: the pack only read, its writes in the drive's layer.
  explicit ToolMachine(std::shared_ptr<platform::PackDrive> drive);
  ~ToolMachine();
  ToolMachine(const ToolMachine&) = delete;
  ToolMachine& operator=(const ToolMachine&) = delete;

  platform::Pc& Pc() { return *pc_; }
  const std::string& Directory() const { return directory_; }

  // Runs `work` on the machine. A stop of the program's code (its message, such as "File
  // not encrypted") or a run-time error becomes a ToolError whose text starts with `what`;
  // a stop that wrote nothing here is passed on as it is.
  void Run(std::string_view what, const std::function<void()>& work);

 private:
  class QuietHost;
  std::string directory_;
  std::shared_ptr<platform::PackDrive> drive_;
  std::unique_ptr<QuietHost> host_;
  std::unique_ptr<platform::Pc> pc_;
};

// Mounts the pack at `path` (a directory or an archive); a PackError becomes a ToolError.
std::shared_ptr<platform::PackDrive> MountPack(const std::string& path);

// A host name (UTF-8) as zarnepack prints it, in quotes.
std::string QuotedHostName(std::string_view utf8);

// A host file named on the command line, as the machine sees it: the directory that holds
// it and its name there in code page 437. A name with no code page 437 form, or a path
// that names no file (empty, ending in '/', "." or ".."), is a ToolError.
struct HostFile {
  std::string directory;
  std::string dos_name;
};
HostFile HostFileOf(std::string_view path);

// Whether two entries that the machine found are the same host file (after links).
bool SameHostFile(const platform::HostEntry& a, const platform::HostEntry& b);

// Code page 437 text (a pack's names and records) made safe to print: UTF-8, the control
// codes (0..31, 127) as \xNN.
std::string Printable(std::string_view cp437);

}  // namespace zarnepack
