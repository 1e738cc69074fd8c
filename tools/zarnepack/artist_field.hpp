#pragma once
// The artist field of the info database as a pack maker writes it in a source list: one
// of the built-in artists (its number 1..3, its name, or the "Name (N)" of the records
// listing), or any name, plain or with colour codes written as \e[...m (\x1B[...m and
// \\ for a backslash are read too).

#include <cstddef>
#include <string>
#include <string_view>

namespace zarnepack {

// The stored field (code page 437, colour sequences included) for a source field in
// UTF-8. A free name is stored as written, without colours of its own: the info panel
// shows it in the colour it writes the description in. A name with colour codes gets
// the closing "ESC[0m" of the built-in names if it lacks one, so that its colours end
// with it. Faults are ToolErrors: an empty field, a number other than 1..3, a character
// outside code page 437, a control byte, an escape sequence that is no colour code, more
// than the field's 70 characters.
std::string StoredArtist(std::string_view field);

// The stored field as a source field, so that it reads back as the same bytes: "Kestrel
// (1)" for a built-in name, else the name with its escape bytes shown as `Printable`
// shows them.
std::string ArtistSourceField(std::string_view stored);

}  // namespace zarnepack
