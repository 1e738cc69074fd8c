#pragma once
// How the VGA is set for a piece of art while the program has it open for display, as a
// DOS viewer that reads SAUCE sets it for the piece it shows: bright backgrounds in place
// of blink where the piece asks for them. The drive knows each opened entry's look (from
// what the host says of it); the text file that reads it holds the look on the VGA while
// it is open, and at its close the program's own setting is back.

#include <utility>

namespace platform {

class Vga;

struct PieceLook {
  bool bright_backgrounds = false;  // attribute bit 7 a bright background (iCE colours)
};

// The look held on a VGA for as long as the object lives (or until it is given another);
// a default one holds nothing. The VGA must outlive it.
class PieceLookHold {
 public:
  PieceLookHold() = default;
  PieceLookHold(Vga& vga, PieceLook look);
  ~PieceLookHold() { Release(); }
  PieceLookHold(PieceLookHold&& other) noexcept : vga_(std::exchange(other.vga_, nullptr)) {}
  PieceLookHold& operator=(PieceLookHold&& other) noexcept;
  PieceLookHold(const PieceLookHold&) = delete;
  PieceLookHold& operator=(const PieceLookHold&) = delete;

  bool Holds() const { return vga_ != nullptr; }

 private:
  void Release() noexcept;
  Vga* vga_ = nullptr;  // set while bright backgrounds are held on it
};

}  // namespace platform
