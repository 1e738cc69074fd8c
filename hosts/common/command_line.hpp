#pragma once
// The hosts' parts of the command line. Each host library reads its own options and
// writes its own usage lines through a HostChoice; the program's start walks a table of
// them. Options are "--name", "--name=VALUE" or "--name VALUE".

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "picture/text_rasteriser.hpp"
#include "picture/vga_font.hpp"
#include "platform/pc.hpp"

namespace host_common {

// The host options of a command line, one at a time; the first error stops the reading.
class OptionReader {
 public:
  explicit OptionReader(const std::vector<std::string>& args) : args_(args) {}

  // The option to read now.
  const std::string& Arg() const { return args_[index_]; }
  // Whether it is `name`, with or without "=VALUE".
  bool Is(std::string_view name) const;
  // The value of the option `name`: after its '=', or the next argument (which is then
  // taken). Without one it notes the error and gives nothing.
  std::optional<std::string> Value(std::string_view name);
  // The arguments after the one read now up to the next option ("--..."), taken.
  std::vector<std::string> TakeOperands();
  void Fail(std::string message);

  // --- for the walk over the arguments
  bool AtEnd() const { return index_ >= args_.size(); }
  void Next() { ++index_; }
  std::size_t Index() const { return index_; }
  const std::string& Error() const { return error_; }

 private:
  const std::vector<std::string>& args_;
  std::size_t index_ = 0;
  std::string error_;
};

// How the screen is drawn: --blink (every host) and --font (the window, the PNGs).
struct PictureOptions {
  picture::BlinkChoice blink;  // none: as the VGA is set (a piece's SAUCE may ask for bright)
  std::string font_path = picture::VgaFont::kDefaultPath;
};
// Takes the option if it is one of the pictures'; false if it is not.
bool TakePictureOption(OptionReader& reader, PictureOptions& options);
std::string PictureUsage();

// What every host is asked to do beyond its own options.
struct RunRequest {
  // After the program ends normally, wait for one key before leaving the screen (--show).
  bool wait_for_key_at_end = false;
  PictureOptions picture;
};

// One host's options, usage lines and run.
class HostChoice {
 public:
  virtual ~HostChoice() = default;

  // The option that chooses this host ("--headless"); empty for the host that runs when
  // no other is chosen.
  virtual std::string_view Flag() const = 0;
  // Takes the option if it is this host's; false if it is not.
  virtual bool TakeOption(OptionReader& reader) = 0;
  // Whether the command line chose this host.
  virtual bool Chosen() const = 0;
  // Once the command line is read and another host runs: the error for an option of this
  // host given all the same; empty when there is none.
  virtual std::string Misuse() const { return {}; }
  // The usage lines of this host's options, each ending in "\n".
  virtual std::string Usage() const = 0;
  // Whether the host's own library takes SIGINT and SIGTERM (the window's does), so that
  // nothing else installs handlers for them.
  virtual bool HandlesInterrupts() const { return false; }
  // Runs `program` on a new machine shown by this host; the process's exit code.
  virtual int Run(const RunRequest& request, const platform::ProgramFn& program) = 0;
};

}  // namespace host_common
