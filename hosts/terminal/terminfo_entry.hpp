#pragma once
// What the terminal's compiled terminfo entry says of it, for the few facts the host may
// not take for granted. Only the entry's header and boolean capabilities are read.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace terminal {

// The directories terminfo entries are looked for in, in ncurses' order: $TERMINFO,
// ~/.terminfo, each of $TERMINFO_DIRS (an empty one standing for the system's), then
// /etc/terminfo, /lib/terminfo and /usr/share/terminfo. Null arguments are unset.
std::vector<std::string> TerminfoDirectories(const char* terminfo, const char* home,
                                             const char* terminfo_dirs);

// Whether the entry of `term` has the boolean capability bce: erasing (ECH, EL, ED) fills
// with the background colour in force rather than the terminal's default. nullopt when
// no entry of that name can be read (or the name could not be an entry's).
std::optional<bool> HasBackgroundColourErase(std::string_view term,
                                             const std::vector<std::string>& directories);

}  // namespace terminal
