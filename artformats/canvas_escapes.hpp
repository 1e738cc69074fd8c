#pragma once
// The ANSI escape sequences that PCBoard and Avatar files carry beside their own codes,
// carried out on a TextCanvas as the console driver does: colours (m), cursor moves
// (A B C D H f), clears (J K) and the saved place (s u). Other sequences are read and
// passed over.

#include <cstddef>

#include "artformats/file_parts.hpp"
#include "artformats/text_canvas.hpp"

namespace artformats {

class CanvasEscapes {
 public:
  explicit CanvasEscapes(TextCanvas& canvas) : canvas_(canvas) {}

  // `rest` starts at an ESC. Carries out the sequence there and returns how many bytes it
  // took: 1 for an ESC that starts no sequence, all of `rest` for a cut one.
  std::size_t Apply(Bytes rest);

 private:
  static constexpr int kMaxParameters = 16;
  void Act(std::uint8_t command, const int* parameters, int count);
  void SelectGraphicRendition(const int* parameters, int count);

  TextCanvas& canvas_;
  int saved_x_ = 0;
  int saved_y_ = 0;
};

}  // namespace artformats
