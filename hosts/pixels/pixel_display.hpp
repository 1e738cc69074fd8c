#pragma once
// The bytes that bring a terminal's picture up to date: the first picture, and any after
// `Invalidate` or with `whole` set, go out as a whole frame (a kitty image already shown
// is edited whole in place); after that only the rows that
// differ from the last picture sent, in bands (a news step: the 16 rows of its text line).
// Rows a few apart go as one band, as a band's own command costs more than the rows
// between. A pure unit: it touches no terminal.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hosts/pixels/kitty_encoder.hpp"
#include "hosts/pixels/picture.hpp"
#include "hosts/pixels/pixel_layout.hpp"
#include "hosts/pixels/sixel_encoder.hpp"

namespace pixels {

class PixelDisplay {
 public:
  explicit PixelDisplay(Protocol protocol) : protocol_(protocol) {}

  // The picture placed by `layout` from now on; the next Update sends a whole frame.
  void SetLayout(const PixelLayout& layout);
  // The terminal's picture is unknown (a resize, a resume): the next Update sends it whole.
  void Invalidate() { sent_.clear(); }

  // Appends what takes the terminal from the last picture to `picture` (720x400 at
  // scale 1); `whole` sends the frame even if few rows changed (new colours everywhere,
  // as at a fade step). Appends nothing when nothing changed.
  // `may_differ` are the rows outside which the picture is known to be the one sent.
  void Update(const PictureView& picture, bool whole, std::string& out,
              std::optional<RowBand> may_differ = std::nullopt);

  // What removes the picture from the terminal on the way out, fixed for the display: the
  // kitty image deleted; a sixel picture goes with the screen it is on (cleared).
  std::string LeaveBytes() const;

  // The bands of rows that differ between two pictures of the same size, gaps of fewer
  // than `kBandGapRows` rows joined, looked for among `rows`.
  static std::vector<RowBand> ChangedBands(const PictureView& before, const PictureView& after,
                                           RowBand rows);
  static constexpr int kBandGapRows = 16;

 private:
  void SendBand(const PictureView& picture, RowBand band, std::string& out);

  Protocol protocol_;
  PixelLayout layout_;
  KittyEncoder kitty_;
  SixelEncoder sixel_;
  std::vector<std::uint8_t> sent_;  // the last picture sent, empty when the terminal's is unknown
  int sent_width_ = 0;
  int sent_height_ = 0;
};

}  // namespace pixels
