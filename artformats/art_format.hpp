#pragma once
// Which format an art file is in, and its decoding into cells.
//
// The format is chosen by a strong signature at the file's start (XBin's, iCE Draw's,
// Tundra's), else by SAUCE's data and file types, else by the extension. Nothing is
// guessed from weaker evidence: a real ANSI file may begin with any byte. A file whose
// bytes belie its name is still decoded as named, and the decoder says what is wrong.

#include <span>
#include <string_view>

#include "artformats/decoded_art.hpp"
#include "artformats/sauce_hints.hpp"

namespace artformats {

// `name` is the file's name (any case, no folder needed); `bytes` the whole file.
ArtFormat DetectFormat(std::string_view name, std::span<const std::uint8_t> bytes,
                       const SauceHints& hints);

// Decodes `bytes` (the whole file, SAUCE included: hints.sauce_bytes says how much of its
// end to leave out) as `format`. kAnsi is not decoded here (the console draws ANSI): it
// gives no cells and a note.
DecodedArt Decode(ArtFormat format, std::span<const std::uint8_t> bytes, const SauceHints& hints);

// The format's name for messages: "XBin", "Binary text", ...
std::string_view FormatName(ArtFormat format);

}  // namespace artformats
