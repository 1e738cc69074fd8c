#pragma once
// The news line of a made pack, in the style of the packs' own news: its parts parted by
// the pause byte, so that the line stands still a moment between them. It names the pack,
// says how many pieces it shows, and carries the pack's own description (FILE_ID.DIZ and
// the like) as one line.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace madepack {

// How much of a description file is read: a pack's description is a few lines.
inline constexpr std::size_t kDescriptionReadSize = 4096;

// Which of a pack's files (their names in the pack, any case) describes it: FILE_ID.DIZ,
// else FILE_ID.ANS, else the first *.NFO or *.DIZ. Its place among `names`, if any.
std::optional<std::size_t> DescriptionFileOf(std::span<const std::string> names);

// A description file's text (code page 437) as one line: up to its first byte 26, colour
// and other escape sequences and control bytes dropped, line ends, tabs and runs of
// spaces as one space, trimmed.
std::string DescriptionLine(std::span<const std::uint8_t> text);

// The plain news text (code page 437, one line ended by CR LF) of a made pack named
// `pack_name` (UTF-8; a character without a code page 437 form shows as '?') that shows
// `pieces` files, with `description` (from DescriptionLine; empty for none). A pack of no
// pieces says that no art was found.
std::string MadePackNews(std::string_view pack_name, std::size_t pieces,
                         std::string_view description);

}  // namespace madepack
