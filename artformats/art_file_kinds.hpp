#pragma once
// Which files are art: known by their extension, as art is found in folders and archives.
// The extensions of the viewer's ten groups, the other text-art extensions in use, and
// the scene formats' that the decoders read (.BIN .XB .PCB .AVT .ADF .IDF .TND).

#include <string_view>

namespace artformats {

// Whether `name` (a file's name, any case, no folder) ends in an art file's extension.
bool IsArtFileName(std::string_view name);

// The extension of `name` after its last '.', as spelt; empty when it has none.
std::string_view ExtensionOf(std::string_view name);

}  // namespace artformats
