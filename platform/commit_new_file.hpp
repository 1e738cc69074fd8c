#pragma once
// The new file a commit writes beside its target in the pack before it takes the target's
// name: ".TARGET.NNNNNN.new" (six digits), made with O_EXCL and locked (flock) by the
// commit from its making to its rename, so that one left by a killed run is known for
// what it is and the next commit removes it, and nothing else.

#include <string>
#include <string_view>

namespace platform {

// Makes the new file for `target` in the open directory `dir_fd` (mode 0600 until the
// caller gives it its own) and takes its lock, held until the descriptor is closed; its
// name goes to `name`. The descriptor, or -1 with errno on failure.
int CreateLockedNewFile(int dir_fd, std::string_view target, std::string& name);

// Removes the new files for `target` in `dir_fd` that commits no longer running left
// behind: a name of the new file's shape, a regular file of this user, and no one holding
// its lock (the system drops a lock when its holder dies). Anything else stays.
void RemoveOwnLeftovers(int dir_fd, std::string_view target);

}  // namespace platform
