#pragma once
// Pictures made smaller by area averaging (a box filter): each pixel of the smaller picture
// is the mean of the area of the larger one that it covers, the pixels at the area's edges
// weighted by the part of them inside it. A text picture's one-pixel strokes and flat
// colours blend into their mixes, where dropping pixels would lose strokes or keep them
// at random.

#include "picture/text_rasteriser.hpp"

namespace picture {

struct PictureSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// The size within `max_side` x `max_side` of a picture `width` x `height`, its shape kept
// (each side rounded, at least 1): the longer side becomes `max_side`; a picture that fits
// already keeps its own size, for a smaller picture shows nothing more.
PictureSize FitWithin(int width, int height, int max_side);

// `image` averaged down to `size`; a side of `size` larger than the image's keeps the
// image's.
RgbImage ScaleDown(const RgbImage& image, PictureSize size);
RgbImage ScaleDown(const ColourNumberImage& image, PictureSize size);

}  // namespace picture
