#pragma once
// Text from outside (a pack's file names and records, a user's paths) made safe to print
// on a terminal: a control code or sequence in it must not reach the terminal.

#include <string>
#include <string_view>

namespace platform {

// `text` with every printable UTF-8 character as it is and everything else as \xNN, byte
// by byte: the C0 controls (Esc, CR, LF, BEL, ...), DEL, the C1 controls (U+0080..U+009F)
// and bytes that are no UTF-8.
std::string EscapedText(std::string_view text);

}  // namespace platform
