#pragma once
// The picture as one image of the kitty graphics protocol: the whole frame is transmitted
// and placed at a cell (a=T), a changed band later replaces only its rows of the image, and
// the image is deleted on the way out. Pixels go as 24-bit RGB (f=24), zlib-compressed
// (o=z) unless told otherwise, in base64 chunks of at most 4096 bytes. Every command asks
// for no reply (q=2), so nothing comes back into the key input. The pixels are scaled a few
// rows at a time, into the zlib stream and out in chunks as the stream grows: the scaled
// frame is never held whole, raw or compressed.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hosts/pixels/picture.hpp"
#include "picture/row_deflate.hpp"

namespace pixels {

// How a band reaches the image already placed.
enum class KittyBandMethod {
  // Edit the rectangle of the image's root frame in place (a=f,r=1,X=1 with x,y,s,v):
  // only the band's pixels travel. This is the protocol's animation part, which kitty has
  // had since 0.20; a terminal without it ignores the edit.
  kEditRootFrame,
  // Transmit and place the whole frame again, for a terminal that shows images but has no
  // animation frames.
  kWholeFrame,
};

struct KittyOptions {
  std::uint32_t image_id = 0x7A56;  // any non-zero id; one image is all the display needs
  bool compress = true;
  KittyBandMethod band_method = KittyBandMethod::kEditRootFrame;
};

// The longest base64 chunk one command may carry.
inline constexpr std::size_t kKittyChunkBytes = 4096;

class KittyEncoder {
 public:
  explicit KittyEncoder(KittyOptions options = {}) : options_(options) {}

  // The whole picture, scaled, as the image placed with its top left at `place`. Any
  // earlier image of the display goes first. The cursor is left where the image puts it
  // (C=1: it doesn't move).
  void AppendFrame(std::string& out, const PictureView& picture, int scale, CellPlace place);

  // The band's rows of the image replaced by those of `picture`; the image must have been
  // sent by AppendFrame at the same scale and size. An empty band sends nothing.
  void AppendBand(std::string& out, const PictureView& picture, int scale, RowBand band);

  // The image and its placements removed from the terminal, its data freed.
  void AppendDelete(std::string& out) const;

 private:
  // The command of `control` (its first chunk's keys) carrying the band's rows of the
  // picture scaled: compressed if asked and cut into chunks.
  void AppendPixels(std::string& out, const std::string& control, const PictureView& picture,
                    int scale, RowBand band);
  // The payload's bytes in `payload_` sent in whole chunks, keeping back the last (which
  // says that none follows); with `last`, all of them.
  void SendChunks(std::string& out, const std::string& control, bool last);

  KittyOptions options_;
  struct Sent {
    int width = 0;
    int height = 0;
    int scale = 0;
    CellPlace place;
  };
  std::optional<Sent> sent_;
  // The scaled rows, the zlib stream's writer and the payload not yet sent, kept from
  // command to command.
  std::vector<std::uint8_t> scaled_;
  std::optional<picture::ZlibWriter> zlib_;
  std::size_t zlib_row_bytes_ = 0;
  std::vector<std::uint8_t> payload_;
  bool first_chunk_ = true;
};

}  // namespace pixels
