/*
 * Pairs each hold of bright backgrounds with one release, tracked by a pointer that is null when
 * nothing is owed.
 */
#include "platform/piece_look.hpp"

#include "platform/vga.hpp"

namespace platform {

PieceLookHold::PieceLookHold(Vga& vga, PieceLook look) {
  if (!look.bright_backgrounds) return;
  vga.HoldBrightBackgrounds();
  vga_ = &vga;
}

PieceLookHold& PieceLookHold::operator=(PieceLookHold&& other) noexcept {
  if (this != &other) {
    // Gives up the old hold before taking over the other's.
    Release();
    vga_ = std::exchange(other.vga_, nullptr);
  }
  return *this;
}

void PieceLookHold::Release() noexcept {
  if (vga_ != nullptr) std::exchange(vga_, nullptr)->ReleaseBrightBackgrounds();
}

}  // namespace platform
