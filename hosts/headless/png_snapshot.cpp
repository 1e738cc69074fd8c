#include "hosts/headless/png_snapshot.hpp"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#if ZARNE_HAVE_PNG
#include <png.h>
#endif

namespace headless {
namespace {

std::string Failure(const std::string& path, const std::string& what) {
  return "cannot write PNG '" + path + "': " + what;
}

#if ZARNE_HAVE_PNG
// libpng's simplified writer: it keeps its own error handling inside, so no long jump
// crosses our code. The guard frees what it holds on every way out.
class PngImage {
 public:
  PngImage(int width, int height, png_uint_32 format) {
    image_.version = PNG_IMAGE_VERSION;
    image_.width = static_cast<png_uint_32>(width);
    image_.height = static_cast<png_uint_32>(height);
    image_.format = format;
  }
  ~PngImage() { png_image_free(&image_); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;

  png_image* Get() { return &image_; }
  std::string Message() const { return image_.message; }

 private:
  png_image image_{};
};

// The picture as palette indices, one byte a pixel, with the palette in the order the
// colours first appear (three bytes an entry).
struct IndexedImage {
  std::vector<std::uint8_t> palette;
  std::vector<std::uint8_t> indices;
};

// nullopt when the picture has more than 256 colours. A VGA picture has runs of one
// colour, so the last colour is tried first; the rest go through a small hash table.
std::optional<IndexedImage> IndexColours(const platform::RgbImage& image) {
  constexpr std::size_t kMaxColours = 256;
  constexpr std::uint32_t kEmpty = 0xFFFFFFFF;  // no 24-bit colour
  std::array<std::uint32_t, 1024> colour_at{};  // open addressing, at most a quarter full
  std::array<std::uint8_t, 1024> index_at{};
  colour_at.fill(kEmpty);
  IndexedImage indexed;
  indexed.indices.resize(image.pixels.size() / 3);
  std::uint32_t last_colour = kEmpty;
  std::uint8_t last_index = 0;
  const std::uint8_t* rgb = image.pixels.data();
  for (std::uint8_t& index : indexed.indices) {
    const std::uint32_t colour =
        (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
    rgb += 3;
    if (colour != last_colour) {
      std::size_t slot = (colour * 2654435761u) >> 22;  // the top 10 bits
      while (colour_at[slot] != colour && colour_at[slot] != kEmpty) slot = (slot + 1) % 1024;
      if (colour_at[slot] == kEmpty) {
        const std::size_t count = indexed.palette.size() / 3;
        if (count == kMaxColours) return std::nullopt;
        colour_at[slot] = colour;
        index_at[slot] = static_cast<std::uint8_t>(count);
        indexed.palette.insert(indexed.palette.end(), rgb - 3, rgb);
      }
      last_colour = colour;
      last_index = index_at[slot];
    }
    index = last_index;
  }
  return indexed;
}

// Hands `image` to libpng; nullopt on success, else libpng's message. A picture of at
// most 256 colours goes as a palette image (libpng packs the indices into 1, 2, 4 or 8
// bits by the palette's size and writes them unfiltered: a fraction of the bytes of RGB
// to deflate, and a smaller file); one of more colours goes as 8-bit RGB.
std::optional<std::string> Encode(std::FILE* file, const platform::RgbImage& image) {
  const std::optional<IndexedImage> indexed = IndexColours(image);
  PngImage png(image.width, image.height,
               indexed ? PNG_FORMAT_RGB_COLORMAP : PNG_FORMAT_RGB);
  int written = 0;
  if (indexed) {
    png.Get()->colormap_entries = static_cast<png_uint_32>(indexed->palette.size() / 3);
    written = png_image_write_to_stdio(png.Get(), file, 0, indexed->indices.data(), 0,
                                       indexed->palette.data());
  } else {
    written = png_image_write_to_stdio(png.Get(), file, 0, image.pixels.data(), 0, nullptr);
  }
  if (written != 0) return std::nullopt;
  return png.Message();
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Writes the open file; an empty string on success.
std::string WriteOpen(const std::string& path, std::unique_ptr<std::FILE, FileCloser> file,
                      const platform::RgbImage& image) {
  errno = 0;
  if (const std::optional<std::string> message = Encode(file.get(), image)) {
    // libpng's words for a failed write ("Write Error") gain the system's reason.
    const int write_errno = errno;
    return Failure(path, write_errno != 0 ? *message + ": " + std::strerror(write_errno)
                                          : *message);
  }
  // Buffered bytes that can't be stored (a full disk) show only at the flush and close.
  errno = 0;
  const bool flushed = std::fflush(file.get()) == 0 && std::ferror(file.get()) == 0;
  const int flush_errno = errno;
  errno = 0;
  const bool closed = std::fclose(file.release()) == 0;
  if (!flushed) return Failure(path, std::strerror(flush_errno != 0 ? flush_errno : EIO));
  if (!closed) return Failure(path, std::strerror(errno != 0 ? errno : EIO));
  return {};
}

std::string Write(const std::string& path, const platform::RgbImage& image) {
  const std::size_t expected =
      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3;
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() != expected) {
    return Failure(path, "the picture's size does not match its pixels");
  }
  errno = 0;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) return Failure(path, std::strerror(errno));
  std::string error = WriteOpen(path, std::move(file), image);
  // A picture half written is of no use: it goes, unless the path is no plain file.
  std::error_code ignored;
  if (!error.empty() && std::filesystem::is_regular_file(path, ignored)) {
    std::filesystem::remove(path, ignored);
  }
  return error;
}
#endif

}  // namespace

#if ZARNE_HAVE_PNG
bool PngWritingAvailable() { return true; }

std::string WritePng(const std::string& path, const platform::RgbImage& image) {
  return Write(path, image);
}
#else
bool PngWritingAvailable() { return false; }

std::string WritePng(const std::string& path, const platform::RgbImage&) {
  return Failure(path, "this build lacks libpng");
}
#endif

std::string NumberedPngName(const std::string& final_path, int number) {
  char suffix[16] = {};
  std::snprintf(suffix, sizeof suffix, "-%03d", number);
  const std::size_t name_start = final_path.rfind('/') == std::string::npos
                                     ? 0
                                     : final_path.rfind('/') + 1;
  const std::size_t dot = final_path.rfind('.');
  if (dot == std::string::npos || dot <= name_start) return final_path + suffix;
  return final_path.substr(0, dot) + suffix + final_path.substr(dot);
}

}  // namespace headless
