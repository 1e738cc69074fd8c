#pragma once
// --thumbnail SIZE IN OUT: the top of the art file IN (its first 25 rows), drawn as
// --show draws it and --png pictures it (its format's cells, font and palette; SAUCE's
// bright backgrounds and letter width), averaged down to fit SIZE x SIZE, written to OUT
// as a PNG, for file managers. Only what draws those rows is read of IN, and nothing is
// written but OUT: no private layer, no file beside OUT, as a sandboxed thumbnailer with
// no temporary directory must.

#include <string>

#include "hosts/common/command_line.hpp"

namespace zarne_main {

inline constexpr int kMaxThumbnailSize = 1024;
inline constexpr int kThumbnailRows = 25;

struct ThumbnailRequest {
  int size = 0;  // 1..kMaxThumbnailSize
  std::string in;
  std::string out;
};

// The process exit code: 0 when OUT was written; else 2, with the reason on standard
// error, and no OUT (a picture half written is removed).
int WriteThumbnail(const ThumbnailRequest& request, const host_common::PictureOptions& picture);

}  // namespace zarne_main
