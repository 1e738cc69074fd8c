#include "picture/area_scale.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace picture {
namespace {

// The source pixels along one side that each pixel of the smaller side covers, with their
// weights. With n source pixels and m smaller ones, source pixel j spans [j*m, (j+1)*m)
// and smaller pixel i spans [i*n, (i+1)*n), in units of 1/(n*m) of the side: the overlaps
// are whole numbers and each smaller pixel's weights add up to n, so the sums stay exact.
struct Taps {
  std::vector<std::size_t> first;   // for each smaller pixel: its first source pixel
  std::vector<std::size_t> offset;  // where its weights begin in `weights`; one more at the end
  std::vector<std::uint32_t> weights;
};

Taps TapsOf(int source, int smaller) {
  const auto n = static_cast<std::uint64_t>(source);
  const auto m = static_cast<std::uint64_t>(smaller);
  Taps taps;
  for (std::uint64_t i = 0; i < m; ++i) {
    const std::uint64_t begin = i * n;
    const std::uint64_t end = begin + n;
    taps.first.push_back(static_cast<std::size_t>(begin / m));
    taps.offset.push_back(taps.weights.size());
    for (std::uint64_t j = begin / m; j * m < end; ++j) {
      const std::uint64_t overlap = std::min((j + 1) * m, end) - std::max(j * m, begin);
      taps.weights.push_back(static_cast<std::uint32_t>(overlap));
    }
  }
  taps.offset.push_back(taps.weights.size());
  return taps;
}

// `row_of(y)` gives row y of the source as RGB, three bytes a pixel; the pointer need last
// only until the next call.
template <typename RowOf>
RgbImage Scale(int width, int height, PictureSize size, const RowOf& row_of) {
  size.width = std::clamp(size.width, 1, std::max(width, 1));
  size.height = std::clamp(size.height, 1, std::max(height, 1));
  RgbImage out;
  out.width = size.width;
  out.height = size.height;
  const auto out_width = static_cast<std::size_t>(size.width);
  out.pixels.assign(3 * out_width * static_cast<std::size_t>(size.height), 0);
  if (width <= 0 || height <= 0) return out;
  const Taps across = TapsOf(width, size.width);
  const Taps down = TapsOf(height, size.height);
  // One source row summed across: at most width * 255 a value.
  std::vector<std::uint32_t> row_sums(3 * out_width);
  std::vector<std::uint64_t> sums(3 * out_width);
  const std::uint64_t total =
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  for (std::size_t y = 0; y < static_cast<std::size_t>(size.height); ++y) {
    std::fill(sums.begin(), sums.end(), 0);
    for (std::size_t k = down.offset[y]; k < down.offset[y + 1]; ++k) {
      const std::uint8_t* row = row_of(static_cast<int>(down.first[y] + (k - down.offset[y])));
      for (std::size_t x = 0; x < out_width; ++x) {
        std::uint32_t red = 0;
        std::uint32_t green = 0;
        std::uint32_t blue = 0;
        const std::uint8_t* pixel = row + 3 * across.first[x];
        for (std::size_t t = across.offset[x]; t < across.offset[x + 1]; ++t, pixel += 3) {
          const std::uint32_t weight = across.weights[t];
          red += weight * pixel[0];
          green += weight * pixel[1];
          blue += weight * pixel[2];
        }
        row_sums[3 * x] = red;
        row_sums[3 * x + 1] = green;
        row_sums[3 * x + 2] = blue;
      }
      const std::uint64_t weight = down.weights[k];
      for (std::size_t i = 0; i < sums.size(); ++i) sums[i] += weight * row_sums[i];
    }
    std::uint8_t* out_row = out.pixels.data() + 3 * out_width * y;
    for (std::size_t i = 0; i < sums.size(); ++i) {
      out_row[i] = static_cast<std::uint8_t>((sums[i] + total / 2) / total);
    }
  }
  return out;
}

}  // namespace

PictureSize FitWithin(int width, int height, int max_side) {
  const int longer = std::max(width, height);
  if (longer <= max_side || longer <= 0) return {width, height};
  const auto fitted = [&](int side) {
    const long long scaled = (2LL * side * max_side + longer) / (2LL * longer);
    return static_cast<int>(std::max(1LL, scaled));
  };
  return {fitted(width), fitted(height)};
}

RgbImage ScaleDown(const RgbImage& image, PictureSize size) {
  const std::size_t stride = 3 * static_cast<std::size_t>(std::max(image.width, 0));
  return Scale(image.width, image.height, size,
               [&](int y) { return image.pixels.data() + stride * static_cast<std::size_t>(y); });
}

RgbImage ScaleDown(const ColourNumberImage& image, PictureSize size) {
  const std::size_t stride = ColourNumberImage::RowBytes(image.width);
  std::vector<std::uint8_t> rgb(3 * static_cast<std::size_t>(std::max(image.width, 0)));
  return Scale(image.width, image.height, size, [&](int y) {
    const std::uint8_t* pairs = image.rows.data() + stride * static_cast<std::size_t>(y) + 1;
    for (std::size_t x = 0; x < static_cast<std::size_t>(image.width); ++x) {
      const unsigned pair = pairs[x / 2];
      const Rgb8& colour = image.colours[x % 2 == 0 ? pair >> 4 : pair & 0x0FU];
      std::copy(colour.begin(), colour.end(), rgb.begin() + static_cast<std::ptrdiff_t>(3 * x));
    }
    return rgb.data();
  });
}

}  // namespace picture
