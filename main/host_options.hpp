#pragma once
// The host options of the command line: read before the program sees its arguments. The
// options of every run are read here; each host's own are read by its HostChoice.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hosts/common/command_line.hpp"
#include "main/thumbnail.hpp"

namespace zarne_main {

using HostList = std::span<const std::unique_ptr<host_common::HostChoice>>;

struct HostOptions {
  bool help = false;
  bool version = false;
  std::vector<std::string> show;              // --show: draw these one after another and end
  std::optional<ThumbnailRequest> thumbnail;  // --thumbnail SIZE IN OUT: that alone
  host_common::PictureOptions picture;        // pictures of the screen
  host_common::HostChoice* host = nullptr;    // the host to run
  std::optional<std::string> pack;            // --pack: a directory or an archive
  // PATH: the first argument after the host options, unless "/ASSIGN" or after "--". What
  // it names decides whether it is the pack or a file to show (see main/command_path.hpp).
  std::optional<std::string> path;
  std::vector<std::string> program_arguments;  // the rest
};

struct ParseResult {
  HostOptions options;
  std::string error;  // empty when the command line is good
};

// `hosts`: the table of hosts; the one without a flag runs when no other is chosen.
ParseResult ParseHostOptions(const std::vector<std::string>& argv_after_program, HostList hosts);
std::string UsageText(HostList hosts);

}  // namespace zarne_main
