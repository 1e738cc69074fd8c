#pragma once
// Files a run writes beside the user's own before they take their names (the pack's new
// database, a numbered snap). While one is written, the hosts' handlers of the signals
// that end the process remove it with RemovePendingFilesNow(), as they remove the private
// layer; a PendingFile names one such file for as long as it is written.

#include <string>

namespace platform {

class PendingFile {
 public:
  // The file `name` in the open directory `dir_fd` (kept open by a copy of its own), made
  // by the caller just now. Without a free place the file is not named: a signal then
  // leaves it, as a SIGKILL does.
  PendingFile(int dir_fd, const std::string& name);
  // The same for a file path, its directory opened here.
  explicit PendingFile(const std::string& path);
  // Forgets the file (it has taken its name, or the caller removed it); removes nothing.
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

 private:
  void Take(int own_dir_fd, const std::string& name);
  int slot_ = -1;
};

// Removes every file a PendingFile names. Async-signal-safe (unlinkat on a descriptor and
// a name kept ready): the hosts call it from their handlers of ending signals.
void RemovePendingFilesNow() noexcept;

}  // namespace platform
