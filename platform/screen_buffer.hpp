#pragma once
// The colour text screen buffer: 80 x 25 cells, two bytes each (character, attribute),
// row by row from the top left, 4000 bytes as at segment B800. Cell n is at byte 2n.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;
inline constexpr int kCells = kColumns * kRows;
inline constexpr std::size_t kScreenBytes = 2 * kCells;
inline constexpr std::size_t kRowBytes = 2 * kColumns;  // one row of cells

class ScreenBuffer {
 public:
  ScreenBuffer();

  // A block move to byte offset `offset`: bytes that would fall past the buffer's end are
  // dropped. Moves no cursor and touches no driver state.
  void WriteBytes(std::size_t offset, std::span<const std::uint8_t> bytes);

  void SetCell(int cell, std::uint8_t character, std::uint8_t attribute) {
    ++writes_;
    bytes_[2 * static_cast<std::size_t>(cell)] = character;
    bytes_[2 * static_cast<std::size_t>(cell) + 1] = attribute;
  }
  // Column x 1..80, row y 1..25.
  std::uint8_t Character(int x, int y) const { return bytes_[Offset(x, y)]; }
  std::uint8_t Attribute(int x, int y) const { return bytes_[Offset(x, y) + 1]; }

  // Every cell in one attribute, as a blank.
  void Fill(std::uint8_t character, std::uint8_t attribute);

  const std::array<std::uint8_t, kScreenBytes>& Bytes() const { return bytes_; }
  // For a write into the bytes; it counts as one.
  std::array<std::uint8_t, kScreenBytes>& MutableBytes() {
    ++writes_;
    return bytes_;
  }
  // Moves with every write (WriteBytes, SetCell, Fill, MutableBytes), whether or not it
  // changed a byte.
  std::uint64_t WriteCount() const { return writes_; }
  // A 64-bit digest of the cells: two screens that differ have different ones but for a
  // chance of one in 2^64.
  std::uint64_t Fingerprint() const;

 private:
  static std::size_t Offset(int x, int y) {
    return 2 * static_cast<std::size_t>((y - 1) * kColumns + (x - 1));
  }
  std::array<std::uint8_t, kScreenBytes> bytes_{};
  std::uint64_t writes_ = 0;
};

}  // namespace platform
