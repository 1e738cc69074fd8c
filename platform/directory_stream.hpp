#pragma once
// The entries of an open directory, read with a position of their own: the stream is
// opened as "." of the descriptor, so that two readings of one directory never move each
// other, nor the descriptor's own position (which the layer's remover uses).

#include <dirent.h>

#include <memory>

namespace platform {

class DirectoryStream {
 public:
  // Reads nothing when `dir_fd` can't be read.
  explicit DirectoryStream(int dir_fd);
  // The next entry, "." and ".." passed over; null at the end.
  const dirent* Next();
  // The stream's own descriptor of the directory, for the *at calls on its entries.
  int Fd() const;

 private:
  struct Closer {
    void operator()(DIR* dir) const { ::closedir(dir); }
  };
  std::unique_ptr<DIR, Closer> dir_;
};

}  // namespace platform
