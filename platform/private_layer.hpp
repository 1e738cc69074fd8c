#pragma once
// The private layer of a run: a directory of its own (mode 0700, made with mkdtemp under
// $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp) that holds every file the program creates
// and every pack entry it reads out of an archive. It is removed with everything in it
// when the object goes, and from a signal handler by RemoveLayerNow(). Its name carries the
// owner's process id ("zarneview-PID-XXXXXX"), so that a new run removes the layers of
// runs that were killed without a chance to clean up.

#include <string>

namespace platform {

class PrivateLayer {
 public:
  // Throws std::runtime_error with a message for the user when no layer can be made.
  PrivateLayer();
  ~PrivateLayer();
  PrivateLayer(const PrivateLayer&) = delete;
  PrivateLayer& operator=(const PrivateLayer&) = delete;

  const std::string& Path() const { return path_; }
  int Fd() const { return fd_; }  // the open layer directory

 private:
  std::string path_;
  int fd_ = -1;
  int slot_ = -1;  // its place in the table RemoveLayerNow() works from
};

// The directory layers are made in.
std::string LayerParentDirectory();

// Removes every live layer with its files. Async-signal-safe (getdents64, unlinkat, rmdir
// on paths and descriptors kept ready): the hosts call it from their handlers of signals
// that end the process.
void RemoveLayerNow() noexcept;

// Removes the layers in `parent` whose owner process is gone and that belong to this
// user. Layers of live processes are left alone.
void RemoveStaleLayers(const std::string& parent);

}  // namespace platform
