// Area averaging: the sizes that fit, the weights of pixels cut by an area's edge, and the
// colour-number path drawing what the RGB path draws.

#include "picture/area_scale.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using picture::ColourNumberImage;
using picture::FitWithin;
using picture::PictureSize;
using picture::RgbImage;
using picture::ScaleDown;

TEST(AreaScale, TheLongerSideFitsAndTheShapeIsKept) {
  struct Case {
    int width, height, max_side;
    PictureSize fitted;
  };
  const std::vector<Case> cases = {
      {720, 400, 256, {256, 142}},  // 142.2
      {640, 400, 256, {256, 160}},  // exact
      {400, 720, 256, {142, 256}},  // tall
      {720, 400, 1, {1, 1}},        // a side never goes below 1
      {36864, 400, 256, {256, 3}},  // a strip 4096 columns wide: 2.78
      {100, 50, 256, {100, 50}},    // fits already: no larger
      {256, 256, 256, {256, 256}},  // fits exactly
      {720, 16, 256, {256, 6}},     // one row: 5.69
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitWithin(c.width, c.height, c.max_side), c.fitted)
        << c.width << "x" << c.height << " in " << c.max_side;
  }
}

RgbImage Grey(int width, int height, const std::vector<std::uint8_t>& levels) {
  RgbImage image;
  image.width = width;
  image.height = height;
  for (const std::uint8_t level : levels)
    image.pixels.insert(image.pixels.end(), {level, level, level});
  return image;
}

std::vector<std::uint8_t> Levels(const RgbImage& image) {
  std::vector<std::uint8_t> levels;
  for (std::size_t i = 0; i < image.pixels.size(); i += 3) levels.push_back(image.pixels[i]);
  return levels;
}

TEST(AreaScale, EachPixelIsTheMeanOfTheAreaItCovers) {
  struct Case {
    const char* title;
    RgbImage in;
    PictureSize size;
    std::vector<std::uint8_t> out;
  };
  const std::vector<Case> cases = {
      // 127.5 rounds up.
      {"a checker of two by two", Grey(2, 2, {0, 255, 255, 0}), {1, 1}, {128}},
      // Three to two: each covers one pixel and half of the middle one.
      {"three to two across", Grey(3, 1, {0, 90, 180}), {2, 1}, {30, 150}},
      {"three to two down", Grey(1, 3, {0, 90, 180}), {1, 2}, {30, 150}},
      // Five to two: 2.5 pixels each; the middle one split.
      {"five to two", Grey(5, 1, {10, 20, 30, 40, 50}), {2, 1}, {18, 42}},
      {"the same size is a copy", Grey(2, 1, {7, 200}), {2, 1}, {7, 200}},
      {"no larger than the picture", Grey(2, 1, {7, 200}), {4, 3}, {7, 200}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Levels(ScaleDown(c.in, c.size)), c.out) << c.title;
  }
}

// A picture of colour numbers gives what its RGB picture gives; channels stay apart.
TEST(AreaScale, ColourNumbersAreAveragedAsTheirColours) {
  ColourNumberImage numbers;
  numbers.width = 5;
  numbers.height = 3;
  numbers.colours[1] = {0xFF, 0x00, 0x10};
  numbers.colours[2] = {0x00, 0xAA, 0x55};
  numbers.colours[9] = {0x20, 0x40, 0xFF};
  const std::vector<int> pixels = {1, 2, 9, 2, 1, 9, 9, 1, 2, 2, 2, 1, 1, 9, 1};
  const std::size_t stride = ColourNumberImage::RowBytes(numbers.width);
  numbers.rows.assign(stride * 3, 0);
  RgbImage rgb;
  rgb.width = 5;
  rgb.height = 3;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::size_t x = i % 5;
    std::uint8_t& pair = numbers.rows[stride * (i / 5) + 1 + x / 2];
    pair = static_cast<std::uint8_t>(pair | (x % 2 == 0 ? pixels[i] << 4 : pixels[i]));
    const auto& colour = numbers.colours[static_cast<std::size_t>(pixels[i])];
    rgb.pixels.insert(rgb.pixels.end(), colour.begin(), colour.end());
  }
  for (const PictureSize size : {PictureSize{2, 2}, PictureSize{3, 1}, PictureSize{5, 3}}) {
    const RgbImage from_numbers = ScaleDown(numbers, size);
    const RgbImage from_rgb = ScaleDown(rgb, size);
    EXPECT_EQ(from_numbers.width, size.width);
    EXPECT_EQ(from_numbers.height, size.height);
    EXPECT_EQ(from_numbers.pixels, from_rgb.pixels) << size.width << "x" << size.height;
  }
  EXPECT_EQ(ScaleDown(numbers, {5, 3}).pixels, rgb.pixels);
}

}  // namespace
