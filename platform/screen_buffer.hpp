#pragma once
// The colour text screen buffer: 80 x 25 cells, two bytes each (character, attribute),
// row by row from the top left, 4000 bytes as at segment B800. Cell n is at byte 2n.
//
// The console driver scrolls by turning the rows as a ring (TurnRowsUp), so that a line
// that scrolls costs no move of the other 24. The rows are put back in order only when
// someone reads or writes the bytes as a whole (Bytes, MutableBytes, WriteBytes, SetCell):
// a display that scrolls at every line pays for that once, not once a line.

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
    Settle();
    ++writes_;
    bytes_[2 * static_cast<std::size_t>(cell)] = character;
    bytes_[2 * static_cast<std::size_t>(cell) + 1] = attribute;
  }
  // Column x 1..80, row y 1..25.
  std::uint8_t Character(int x, int y) const { return bytes_[StoredOffset(x, y)]; }
  std::uint8_t Attribute(int x, int y) const { return bytes_[StoredOffset(x, y) + 1]; }

  // Every cell in one attribute, as a blank.
  void Fill(std::uint8_t character, std::uint8_t attribute);

  const std::array<std::uint8_t, kScreenBytes>& Bytes() const {
    Settle();
    return bytes_;
  }
  // For a write into the bytes; it counts as one.
  std::array<std::uint8_t, kScreenBytes>& MutableBytes() {
    Settle();
    ++writes_;
    return bytes_;
  }

  // For the console driver: the 160 bytes of row y (1..25) where they are stored now, for
  // a write into them (it counts as one). Valid up to the next TurnRowsUp or settling.
  std::uint8_t* StoredRow(int y) {
    ++writes_;
    return bytes_.data() + kRowBytes * static_cast<std::size_t>(StoredRowIndex(y));
  }
  // Scrolls the rows up by one: row 2 shows as row 1, and row 25 is the storage of the old
  // row 1, whose bytes are still there for the caller to blank.
  void TurnRowsUp() {
    ++writes_;
    first_row_ = first_row_ == kRows - 1 ? 0 : first_row_ + 1;
  }
  // Moves with every write (WriteBytes, SetCell, Fill, MutableBytes), whether or not it
  // changed a byte.
  std::uint64_t WriteCount() const { return writes_; }
  // A 64-bit digest of the cells in screen order, however they are stored: two screens
  // that differ have different ones but for a chance of one in 2^64.
  std::uint64_t Fingerprint() const;

 private:
  static constexpr std::size_t kRowBytes = 2 * kColumns;

  int StoredRowIndex(int y) const {
    const int row = y - 1 + first_row_;
    return row >= kRows ? row - kRows : row;
  }
  std::size_t StoredOffset(int x, int y) const {
    return kRowBytes * static_cast<std::size_t>(StoredRowIndex(y)) +
           2 * static_cast<std::size_t>(x - 1);
  }
  // Puts the rows back in screen order. The screen shown stays the same, so readers that
  // hold the buffer const may do it too.
  void Settle() const {
    if (first_row_ != 0) SettleRows();
  }
  void SettleRows() const;

  mutable std::array<std::uint8_t, kScreenBytes> bytes_{};
  mutable int first_row_ = 0;  // the stored row that shows as row 1
  std::uint64_t writes_ = 0;
};

}  // namespace platform
