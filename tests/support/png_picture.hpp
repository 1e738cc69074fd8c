#pragma once
// A PNG file read back as RGB with libpng (tests that link PNG::PNG), and the pieces whose
// look is their own (tests/hosts/look_pieces/) as the tables of the pixel hosts' tests
// take them.

#include <png.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

struct PngPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // three bytes a pixel, row after row
};

// The picture, or one of 0x0 when the file is no PNG.
inline PngPicture ReadPngPicture(const std::string& path) {
  PngPicture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return picture;
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0) {
    picture = {static_cast<int>(image.width), static_cast<int>(image.height), std::move(rgb)};
  }
  png_image_free(&image);
  return picture;
}

// A piece of tests/hosts/look_pieces/ and the size of its picture.
struct LookPiece {
  std::string file;
  int width;
  int height;
};

// An XBin with an 8-line font and a palette of its own (9-pixel letters: 720x200), and an
// ANSI file whose SAUCE asks for iCE colours and 8-pixel letters (640x400).
inline std::vector<LookPiece> LookPieces() {
  return {{"FONT8.XB", 720, 200}, {"EIGHT.ANS", 640, 400}};
}

}  // namespace test_support
