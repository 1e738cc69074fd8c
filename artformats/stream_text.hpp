#pragma once
// What the stream formats (PCBoard, Avatar) do with the bytes that are not their own
// codes, as a DOS console shows text: CR, LF, BS and TAB move the cursor, BEL is silent,
// ESC starts an ANSI sequence, 26 ends the text, and every other byte is drawn.

#include <cstddef>
#include <cstdint>

#include "artformats/canvas_escapes.hpp"
#include "artformats/file_parts.hpp"
#include "artformats/text_canvas.hpp"

namespace artformats {

inline constexpr std::uint8_t kEndOfText = 26;

// Carries out the text byte at the start of `rest` on `canvas`; returns the bytes taken
// (an ANSI sequence takes several), 0 at the end of the text.
std::size_t PutText(Bytes rest, TextCanvas& canvas, CanvasEscapes& escapes);

}  // namespace artformats
