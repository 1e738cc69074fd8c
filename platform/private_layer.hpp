#pragma once
// The private layer of a run: a directory of its own that holds every file the program
// creates and every pack entry it reads out of an archive. Its files are reached through
// its open descriptor only (openat and friends), never through its path, so that a rename
// in a directory above it can't send them anywhere else. The layout:
//
//   PARENT/zarneview-UID/              the user's layers: 0700, the user's own; never removed
//   PARENT/zarneview-UID/PID-XXXXXX/   one run's layer: 0700, flock()ed by its run for the
//                                      run's whole life
//   PARENT/zarneview-UID/PID-XXXXXX/.zarneview—layer
//                                      the marker: this program made the directory
//
// PARENT is the first safe one of $XDG_RUNTIME_DIR, $TMPDIR and /tmp: a directory that
// others may write is safe only with the sticky bit, which keeps them from renaming what
// is not theirs. Both directories are checked on their descriptors (the owner, no access
// for others, no link). A new run removes the layers of its user that hold the marker and
// whose lock is free: those of runs killed without a chance to clean up, in whatever PID
// namespace they ran. Nothing else in the user's directory, and nothing outside it, is
// ever removed.

#include <string>
#include <vector>

namespace platform {

// The marker's name. U+2014 has no code page 437 form, so no DOS name reaches it and no
// directory search lists it: the program never sees it.
inline constexpr char kLayerMarkerName[] = ".zarneview\xE2\x80\x94layer";

class PrivateLayer {
 public:
  // Made in the first safe place of $XDG_RUNTIME_DIR, $TMPDIR and `fallback`. Throws
  // std::runtime_error with a message for the user (naming the variables) when none is
  // safe or the layer can't be made.
  explicit PrivateLayer(const std::string& fallback = "/tmp");
  ~PrivateLayer();
  PrivateLayer(const PrivateLayer&) = delete;
  PrivateLayer& operator=(const PrivateLayer&) = delete;

  // For messages and tests: nothing is ever opened through it.
  const std::string& Path() const { return path_; }
  int Fd() const { return fd_; }  // the open layer directory
  // The places passed over, one line each for the user ("TMPDIR ... is writable by ...").
  const std::vector<std::string>& Notes() const { return notes_; }

 private:
  // Makes, locks and marks the layer in the open user's directory.
  void MakeLayer();

  std::string path_;
  std::string name_;  // in the user's directory
  int user_fd_ = -1;  // the open user's directory, zarneview-UID
  int fd_ = -1;
  int slot_ = -1;  // its place in the table RemoveLayerNow() works from
  std::vector<std::string> notes_;
};

// Removes every live layer of the process with its files, and nothing else (never the
// user's directory, which other runs share). Async-signal-safe (getdents64, unlinkat on
// descriptors kept ready): the hosts call it from their handlers of signals that end the
// process.
void RemoveLayerNow() noexcept;

}  // namespace platform
