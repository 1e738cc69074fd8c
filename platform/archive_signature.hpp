#pragma once
// What kind of archive a file is, told from its first bytes (and, for a ZIP, the end
// record near its end), before any archive library is loaded: so that a file that is no
// archive is known as such at the cost of two reads, and libarchive is loaded only for
// the kinds it alone reads. The signatures are those of the formats and compressions the
// archive reader takes (platform/archive_pack.hpp); a program file ("MZ", ELF) may carry
// an archive inside (a self-extracting one) and goes to libarchive, which looks there.

#include <cstdint>

namespace platform {

enum class ArchiveKind {
  kNone,        // no signature of an archive this program reads
  kZip,         // a ZIP: an end record near the end, or a local header at the start
  kLibarchive,  // another kind (tar, its compressed forms, 7z, RAR, LHA, ...)
};

// The kind of the open file `fd` of `size` bytes; kNone when it can't be read.
ArchiveKind ArchiveKindOf(int fd, std::uint64_t size);

}  // namespace platform
