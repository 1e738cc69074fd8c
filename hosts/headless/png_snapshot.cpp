#include "hosts/headless/png_snapshot.hpp"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#if ZARNE_HAVE_PNG
#include "hosts/headless/packed_rows.hpp"
#include "picture/indexed_colours.hpp"
#include "picture/zlib_compressor.hpp"
#include "platform/pending_file.hpp"
#endif

namespace headless {
namespace {

std::string Failure(const std::string& path, const std::string& what) {
  return "cannot write PNG '" + path + "': " + what;
}

#if ZARNE_HAVE_PNG
// libdeflate's levels for the image data, by the picture's size. A picture of one text
// screen or less (the screen a show writes) is made once for each file shown, and its
// time is most of the run's: level 6, where a screen's stream takes about 0.2 ms. A
// larger one (a whole piece, --whole) is what is kept of a long file: level 8, a seventh
// fewer bytes than level 6 over the art corpus for two to three times the time (about
// 0.3 s for 3,000 rows).
constexpr int kScreenPngLevel = 6;
constexpr int kLargePngLevel = 8;
constexpr std::size_t kScreenPixels = 720 * 400;

int PngLevel(int width, int height) {
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  return pixels <= kScreenPixels ? kScreenPngLevel : kLargePngLevel;
}

// The picture as palette indices, one byte a pixel, with the palette in the order the
// colours first appear (three bytes an entry).
struct IndexedImage {
  std::vector<std::uint8_t> palette;
  std::vector<std::uint8_t> indices;
};

// nullopt when the picture has more than 256 colours.
std::optional<IndexedImage> IndexColours(const picture::RgbImage& image) {
  const std::size_t pixels = image.pixels.size() / 3;
  IndexedImage indexed;
  indexed.indices.resize(pixels);
  picture::ColourRegisters registers(indexed.palette);
  if (!picture::IndexPixels(image.pixels.data(), pixels, 1, registers, indexed.indices.data())) {
    return std::nullopt;
  }
  return indexed;
}

// The bits a palette index takes: the fewest of 1, 2, 4 and 8 that hold the palette.
int BitsForPalette(std::size_t colours) {
  if (colours <= 2) return 1;
  if (colours <= 4) return 2;
  if (colours <= 16) return 4;
  return 8;
}

void AppendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A chunk is its data's length, its type, its data, and the CRC of type and data. It is
// begun with its type and a length to come, its data appended, and then ended.
std::size_t BeginChunk(std::vector<std::uint8_t>& out, std::string_view type) {
  const std::size_t chunk_at = out.size();
  out.insert(out.end(), 4, 0);
  out.insert(out.end(), type.begin(), type.end());
  return chunk_at;
}

void EndChunk(std::vector<std::uint8_t>& out, std::size_t chunk_at) {
  const auto length = static_cast<std::uint32_t>(out.size() - chunk_at - 8);
  for (int i = 0; i < 4; ++i) {
    out[chunk_at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
  }
  const std::span<const std::uint8_t> typed_data(out.data() + chunk_at + 4,
                                                 out.size() - chunk_at - 4);
  AppendBigEndian(out, picture::Crc32(0, typed_data));
}

void AppendChunk(std::vector<std::uint8_t>& out, std::string_view type,
                 std::span<const std::uint8_t> data) {
  const std::size_t chunk_at = BeginChunk(out, type);
  out.insert(out.end(), data.begin(), data.end());
  EndChunk(out, chunk_at);
}

// Rows for a PNG, each behind its filter type byte (0, none: that suits pictures of flat
// colour runs), `fill_row(y, out)` giving row y's `row_bytes`.
template <typename FillRow>
std::vector<std::uint8_t> UnfilteredRows(int height, std::size_t row_bytes,
                                         const FillRow& fill_row) {
  const std::size_t stride = 1 + row_bytes;
  std::vector<std::uint8_t> rows(stride * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    fill_row(y, rows.data() + stride * static_cast<std::size_t>(y) + 1);
  return rows;
}

// The PNG file of a picture `width` x `height` of `rows` as UnfilteredRows lays them out:
// with `palette` (three bytes an entry) a palette image of `bits` a pixel, without 8-bit
// RGB; sRGB as a VGA's colours are.
std::vector<std::uint8_t> EncodeRows(int width, int height, int bits,
                                     const std::vector<std::uint8_t>* palette,
                                     std::span<const std::uint8_t> rows) {
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  AppendBigEndian(header, static_cast<std::uint32_t>(width));
  AppendBigEndian(header, static_cast<std::uint32_t>(height));
  const std::uint8_t colour_type = palette != nullptr ? 3 : 2;  // palette : RGB
  header.insert(header.end(), {static_cast<std::uint8_t>(bits), colour_type, 0, 0, 0});
  AppendChunk(png, "IHDR", header);
  AppendChunk(png, "sRGB", std::array<std::uint8_t, 1>{0});  // perceptual
  if (palette != nullptr) AppendChunk(png, "PLTE", *palette);

  // Compressed straight into the file's bytes: the picture is copied no further. A file is
  // kept, so it is compressed for size, as far as its time allows; see PngLevel.
  const std::size_t data_at = BeginChunk(png, "IDAT");
  picture::ZlibCompressor(PngLevel(width, height)).Append(png, rows);
  EndChunk(png, data_at);
  AppendChunk(png, "IEND", {});
  return png;
}

// `image` as a palette image where it has at most 256 colours (the indices packed into 1,
// 2, 4 or 8 bits by the palette's size), else as RGB.
std::vector<std::uint8_t> EncodePng(const picture::RgbImage& image) {
  const auto width = static_cast<std::size_t>(image.width);
  const std::optional<IndexedImage> indexed = IndexColours(image);
  if (!indexed) {
    const std::vector<std::uint8_t> rows =
        UnfilteredRows(image.height, 3 * width, [&](int y, std::uint8_t* out) {
          const std::size_t first = 3 * width * static_cast<std::size_t>(y);
          std::copy_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(first), 3 * width, out);
        });
    return EncodeRows(image.width, image.height, 8, nullptr, rows);
  }
  const int bits = BitsForPalette(indexed->palette.size() / 3);
  const RowPacker packer(bits);
  const std::vector<std::uint8_t> rows = UnfilteredRows(
      image.height, (width * static_cast<std::size_t>(bits) + 7) / 8,
      [&](int y, std::uint8_t* out) {
        packer.Pack(indexed->indices.data() + static_cast<std::size_t>(y) * width, width, out);
      });
  return EncodeRows(image.width, image.height, bits, &indexed->palette, rows);
}

// A picture of colour numbers. Of five to sixteen colours, its rows go as they lie, four
// bits a pixel, and its palette is the colour numbers' own up to the highest shown (an
// entry for a number no pixel shows costs three bytes; copying the picture costs more).
// Of fewer, its palette is the colours its pixels show, each RGB once (two colour numbers
// may show alike), in colour number order, and the rows are packed again in fewer bits.
std::vector<std::uint8_t> EncodePng(const picture::ColourNumberImage& image) {
  std::array<std::uint8_t, 16> index_of{};
  std::vector<std::uint8_t> palette;
  for (std::size_t number = 0; number < 16; ++number) {
    if ((image.shown & (1U << number)) == 0) continue;
    const picture::Rgb8& rgb = image.colours[number];
    const auto entry = [&](std::size_t index) {
      return palette.begin() + static_cast<std::ptrdiff_t>(3 * index);
    };
    std::size_t index = 0;
    while (index < palette.size() / 3 && !std::equal(rgb.begin(), rgb.end(), entry(index))) {
      ++index;
    }
    if (index == palette.size() / 3) palette.insert(palette.end(), rgb.begin(), rgb.end());
    index_of[number] = static_cast<std::uint8_t>(index);
  }
  const int bits = BitsForPalette(palette.size() / 3);
  if (bits == 4) {
    std::vector<std::uint8_t> by_number;
    const int highest = static_cast<int>(std::bit_width(unsigned{image.shown})) - 1;
    for (int number = 0; number <= highest; ++number) {
      const picture::Rgb8& rgb = image.colours[static_cast<std::size_t>(number)];
      by_number.insert(by_number.end(), rgb.begin(), rgb.end());
    }
    return EncodeRows(image.width, image.height, 4, &by_number, image.rows);
  }
  if (palette.empty()) palette.resize(3);  // no pixels at all: one black entry
  const auto width = static_cast<std::size_t>(image.width);
  const RowPacker packer(bits);
  std::vector<std::uint8_t> indices(width);
  const std::size_t stride = picture::ColourNumberImage::RowBytes(image.width);
  const std::vector<std::uint8_t> rows = UnfilteredRows(
      image.height, (width * static_cast<std::size_t>(bits) + 7) / 8,
      [&](int y, std::uint8_t* out) {
        const std::uint8_t* pairs = image.rows.data() + stride * static_cast<std::size_t>(y) + 1;
        for (std::size_t x = 0; x < width; ++x) {
          const unsigned pair = pairs[x / 2];
          indices[x] = index_of[x % 2 == 0 ? pair >> 4 : pair & 0x0FU];
        }
        packer.Pack(indices.data(), width, out);
      });
  return EncodeRows(image.width, image.height, bits, &palette, rows);
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Writes the open file; an empty string on success.
template <typename Image>
std::string WriteOpen(const std::string& path, std::unique_ptr<std::FILE, FileCloser> file,
                      const Image& image) {
  std::vector<std::uint8_t> png;
  try {
    png = EncodePng(image);
  } catch (const std::exception& error) {
    return Failure(path, error.what());
  }
  errno = 0;
  if (std::fwrite(png.data(), 1, png.size(), file.get()) != png.size()) {
    return Failure(path, std::strerror(errno != 0 ? errno : EIO));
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

bool SizeMatches(const picture::RgbImage& image) {
  return image.width > 0 && image.height > 0 &&
         image.pixels.size() ==
             static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3;
}

// The rows go into the file as they lie, so each must begin with its lead byte of 0.
bool SizeMatches(const picture::ColourNumberImage& image) {
  const std::size_t stride = picture::ColourNumberImage::RowBytes(image.width);
  if (image.width <= 0 || image.height <= 0 ||
      image.rows.size() != stride * static_cast<std::size_t>(image.height)) {
    return false;
  }
  for (std::size_t at = 0; at < image.rows.size(); at += stride) {
    if (image.rows[at] != 0) return false;
  }
  return true;
}

constexpr std::string_view kSizeMismatch = "the picture's size does not match its pixels";

template <typename Image>
std::string Write(const std::string& path, const Image& image) {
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

// Makes the file `pattern` names (mkostemp's XXXXXX replaced) and names it to the signal
// path; the ending signals wait meanwhile, so that none comes between the two and leaves
// the file. The descriptor, or -1 with errno.
int MakePendingFile(std::string& pattern, std::optional<platform::PendingFile>& pending) {
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  const int made_errno = errno;
  if (fd >= 0) pending.emplace(pattern);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = made_errno;
  return fd;
}

// A name the host made beside the user's path may be taken by anything the directory
// holds (a pack's link to a file elsewhere). The picture goes to a new file of its own
// (O_EXCL: no link followed, nothing that exists opened), which replaces the name once
// whole; so nothing that stands there is cut or written through. Only a regular file is
// replaced; anything else at the name is an error and stays as it is.
template <typename Image>
std::string WriteBeside(const std::string& path, const Image& image) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    return Failure(path, "something that is not a regular file stands there");
  }
  std::string temporary = path + ".XXXXXX";
  std::optional<platform::PendingFile> pending;
  const int fd = MakePendingFile(temporary, pending);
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

std::string WritePng(const std::string& path, const picture::RgbImage& image) {
  return Write(path, image);
}

std::string WritePng(const std::string& path, const picture::ColourNumberImage& image) {
  return Write(path, image);
}

std::string WritePngBeside(const std::string& path, const picture::RgbImage& image) {
  if (!SizeMatches(image)) return Failure(path, std::string(kSizeMismatch));
  return WriteBeside(path, image);
}

std::string WritePngBeside(const std::string& path, const picture::ColourNumberImage& image) {
  if (!SizeMatches(image)) return Failure(path, std::string(kSizeMismatch));
  return WriteBeside(path, image);
}
#else
bool PngWritingAvailable() { return false; }

std::string WritePng(const std::string& path, const picture::RgbImage&) {
  return Failure(path, "this build writes no PNG files");
}

std::string WritePng(const std::string& path, const picture::ColourNumberImage&) {
  return Failure(path, "this build writes no PNG files");
}

std::string WritePngBeside(const std::string& path, const picture::RgbImage&) {
  return Failure(path, "this build writes no PNG files");
}

std::string WritePngBeside(const std::string& path, const picture::ColourNumberImage&) {
  return Failure(path, "this build writes no PNG files");
}
#endif

std::string NumberedPngName(const std::string& final_path, int number) {
  char suffix[16] = {};
  std::snprintf(suffix, sizeof suffix, "-%03d", number);
  const std::size_t name_start =
      final_path.rfind('/') == std::string::npos ? 0 : final_path.rfind('/') + 1;
  const std::size_t dot = final_path.rfind('.');
  if (dot == std::string::npos || dot <= name_start) return final_path + suffix;
  return final_path.substr(0, dot) + suffix + final_path.substr(dot);
}

}  // namespace headless
