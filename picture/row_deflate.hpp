#pragma once
// Scaled pictures compressed for kitty graphics' o=z as they are made, a piece at a time:
// a small LZ77 of our own in deflate blocks (libdeflate, which PNG files use, takes whole
// buffers only, and takes several times as long on a scaled picture's rows). A VGA
// picture is runs of one colour, rows that repeat the row above (a scaled picture repeats
// each row whole) and glyph rows of two colours, so looking back one pixel, one row and to
// the last place the next bytes were seen finds nearly every match zlib's hash chains
// find, at a small part of the work and with no state to set up.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace picture {

// How the bytes lie: rows of `row_bytes`, pixels of `pixel_bytes` (1 for packed palette
// indices, 3 for RGB). Any values are valid; they only steer where matches are sought.
struct RowShape {
  std::size_t row_bytes = 0;
  std::size_t pixel_bytes = 1;
};

// `bytes` as raw deflate data (RFC 1951), appended to `out`.
void AppendRawDeflate(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes,
                      RowShape shape);

// `bytes` as a zlib stream (RFC 1950: header, raw deflate, Adler-32), appended to `out`.
void AppendZlibStream(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes,
                      RowShape shape);

// A zlib stream made from bytes that come a piece at a time, the same stream that
// AppendZlibStream makes of them all at once: only the deflate window (32 KiB) and the
// bytes not yet compressed are held, and the compressed bytes are appended to `out` as
// they are made, so that a large picture is never held whole, raw or compressed. After
// Finish the writer makes a new stream, its room kept.
class ZlibWriter {
 public:
  explicit ZlibWriter(RowShape shape);
  ~ZlibWriter();
  ZlibWriter(ZlibWriter&&) noexcept;
  ZlibWriter& operator=(ZlibWriter&&) noexcept;

  // The stream's next bytes.
  void Add(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out);
  // The rest of the stream: its last block and checksum.
  void Finish(std::vector<std::uint8_t>& out);

 private:
  void Start(std::vector<std::uint8_t>& out);

  struct Maker;
  std::unique_ptr<Maker> maker_;
  std::vector<std::uint8_t> held_;  // the window behind the next token, and the bytes after it
  std::uint32_t adler_ = 1;
  bool started_ = false;
};

}  // namespace picture
