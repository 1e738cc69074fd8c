#include "hosts/common/show_sequence.hpp"

#include <cstdint>

#include "platform/program_end.hpp"

namespace host_common {
namespace {

constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kSpace = 32;

// The key between two shows: true to go on to the next one.
bool NextWanted(platform::Pc& pc) {
  for (;;) {
    const std::uint8_t code = pc.ReadKey();  // a Ctrl-Break ends the run here
    if (code == 0) {
      pc.ReadKey();  // an extended key's scan code: passed over
    } else if (code == kEnter || code == kSpace) {
      return true;
    } else if (code == kEsc) {
      pc.Keys().Type(platform::OrdinaryKey(kEsc));
      return false;
    }
  }
}

// Whether an end thrown by a show ends the whole run: a Ctrl-Break, or the end of the
// headless host's key script. Other ends (the pack drive's) only end that show.
bool EndsTheRun(const platform::ProgramEnd& end) {
  return end.exit_code == platform::kExitCtrlBreak || end.exit_code == platform::kExitScriptEnded;
}

}  // namespace

std::vector<std::string> DrawShows(platform::Pc& pc, std::span<const Show> shows) {
  std::vector<std::string> skipped;
  bool drawn = false;  // a drawing is on the screen, waiting for the key to go on
  for (const Show& show : shows) {
    if (drawn && !NextWanted(pc)) break;
    drawn = false;
    try {
      show.draw(pc);
      drawn = true;
    } catch (const platform::RunTimeError&) {
      skipped.push_back(show.name);
    } catch (const platform::ProgramEnd& end) {
      if (EndsTheRun(end)) throw;
      skipped.push_back(show.name);
    }
  }
  return skipped;
}

}  // namespace host_common
