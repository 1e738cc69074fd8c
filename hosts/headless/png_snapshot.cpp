#include "hosts/headless/png_snapshot.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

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
  explicit PngImage(const picture::RgbImage& image) {
    image_.version = PNG_IMAGE_VERSION;
    image_.width = static_cast<png_uint_32>(image.width);
    image_.height = static_cast<png_uint_32>(image.height);
    image_.format = PNG_FORMAT_RGB;
  }
  ~PngImage() { png_image_free(&image_); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;

  png_image* Get() { return &image_; }
  std::string Message() const { return image_.message; }

 private:
  png_image image_{};
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Writes the open file; an empty string on success.
std::string WriteOpen(const std::string& path, std::unique_ptr<std::FILE, FileCloser> file,
                      const picture::RgbImage& image) {
  PngImage png(image);
  errno = 0;
  if (png_image_write_to_stdio(png.Get(), file.get(), 0, image.pixels.data(), 0, nullptr) == 0) {
    // libpng's words for a failed write ("Write Error") gain the system's reason.
    const int write_errno = errno;
    return Failure(path, write_errno != 0 ? png.Message() + ": " + std::strerror(write_errno)
                                          : png.Message());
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

std::string Write(const std::string& path, const picture::RgbImage& image) {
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

std::string WritePng(const std::string& path, const picture::RgbImage& image) {
  return Write(path, image);
}
#else
bool PngWritingAvailable() { return false; }

std::string WritePng(const std::string& path, const picture::RgbImage&) {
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
