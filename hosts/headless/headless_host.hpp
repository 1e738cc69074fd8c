#pragma once
// The headless host: scripted keys, a virtual clock and screen dumps. Tests and tools rely
// on its contract (the key script tokens, the clock, the dump format and exit code 124);
// see docs/design.md, "The headless host's contract".

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "picture/text_rasteriser.hpp"
#include "picture/vga_font.hpp"
#include "platform/pc.hpp"

namespace headless {

struct Options {
  std::optional<std::string> keys;       // the key script, or @PATH
  std::optional<std::string> dump_file;  // dumps are appended here (none: standard output)
  // The final screen as a PNG; each snap writes the next numbered PNG beside it (see
  // NumberedPngName). With a PNG and no dump file, no dumps are written.
  std::optional<std::string> png_file;
  // The PNGs show the whole piece (the rows kept above the screen and the screen, up to
  // its last row that shows anything), not one screen.
  bool whole = false;
  // The PNGs of a piece whose SAUCE asks for the CRT's 4:3 picture are stretched to it
  // (--aspect sauce); else their pixels are square.
  bool sauce_aspect = false;
  // How the PNGs show blinking cells; kBlink shows them in their visible phase.
  picture::BlinkChoice blink;
  std::string font_path = picture::VgaFont::kDefaultPath;
};

// Runs `program` on a new machine in the current directory and returns the exit code:
// the program's, 124 when the key script ran out, or 2 with a message on standard error
// for a bad key script, a font that can't be used for the PNGs, a build without libpng,
// or a dump file or PNG that can't be written.
int Run(const Options& options, const platform::ProgramFn& program);

// The same in the calling process, for tests: the machine's files live in `directory`,
// the dumps (snaps and the final one) are collected as text.
struct SessionResult {
  int exit_code = 0;
  std::string dumps;         // the dump file's text
  std::string error;         // what would go to standard error ("key script ended", ...)
  std::uint64_t end_ms = 0;  // the virtual clock at the end
};
// `typing_gap_micros` replaces the script's typing gap (kTypingGapMicros), for a fuzz
// session whose program does nothing but poll between keys.
SessionResult RunSession(std::string_view key_script, const std::string& directory,
                         const platform::ProgramFn& program,
                         std::uint64_t typing_gap_micros = 100'000);
// The same with the virtual clock at hand, for tests that time what the program does.
using TimedProgramFn = std::function<void(platform::Pc&, platform::Clock&)>;
SessionResult RunTimedSession(std::string_view key_script, const std::string& directory,
                              const TimedProgramFn& program,
                              std::uint64_t typing_gap_micros = 100'000);

}  // namespace headless
