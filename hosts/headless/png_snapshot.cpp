#include "hosts/headless/png_snapshot.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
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
  explicit PngImage(const platform::RgbImage& image) {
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
                      const platform::RgbImage& image) {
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

bool SizeMatches(const platform::RgbImage& image) {
  const std::size_t expected =
      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3;
  return image.width > 0 && image.height > 0 && image.pixels.size() == expected;
}

constexpr std::string_view kSizeMismatch = "the picture's size does not match its pixels";

std::string Write(const std::string& path, const platform::RgbImage& image) {
  if (!SizeMatches(image)) return Failure(path, std::string(kSizeMismatch));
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

// A name the host made beside the user's path may be taken by anything the directory
// holds (a pack's link to a file elsewhere). The picture goes to a new file of its own
// (O_EXCL: no link followed, nothing that exists opened), which replaces the name once
// whole; so nothing that stands there is cut or written through. Only a regular file is
// replaced; anything else at the name is an error and stays as it is.
std::string WriteBeside(const std::string& path, const platform::RgbImage& image) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    return Failure(path, "something that is not a regular file stands there");
  }
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return Failure(path, std::strerror(errno));
  // mkostemp makes the file for its owner alone; a picture gets the modes any new file gets.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, static_cast<mode_t>(0666 & ~mask));
  std::unique_ptr<std::FILE, FileCloser> file(::fdopen(fd, "wb"));
  if (!file) {
    const int open_errno = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    return Failure(path, std::strerror(open_errno));
  }
  std::string error = WriteOpen(path, std::move(file), image);
  if (error.empty() && ::rename(temporary.c_str(), path.c_str()) != 0) {
    error = Failure(path, std::strerror(errno));
  }
  if (!error.empty()) ::unlink(temporary.c_str());
  return error;
}
#endif

}  // namespace

#if ZARNE_HAVE_PNG
bool PngWritingAvailable() { return true; }

std::string WritePng(const std::string& path, const platform::RgbImage& image) {
  return Write(path, image);
}

std::string WritePngBeside(const std::string& path, const platform::RgbImage& image) {
  if (!SizeMatches(image)) return Failure(path, std::string(kSizeMismatch));
  return WriteBeside(path, image);
}
#else
bool PngWritingAvailable() { return false; }

std::string WritePng(const std::string& path, const platform::RgbImage&) {
  return Failure(path, "this build lacks libpng");
}

std::string WritePngBeside(const std::string& path, const platform::RgbImage&) {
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
