/*
 * Turns the byte at the front of `rest`, which must not be empty, into a cursor move, an escape
 * sequence or a glyph; the result is how far to advance.
 */
#include "artformats/stream_text.hpp"

namespace artformats {

std::size_t PutText(Bytes rest, TextCanvas& canvas, CanvasEscapes& escapes) {
  switch (rest[0]) {
    case kEndOfText:
      return 0;
    case 27:
      return escapes.Apply(rest);
    case 13:
      canvas.CarriageReturn();
      break;
    case 10:
      canvas.LineFeed();
      break;
    case 8:
      canvas.Backspace();
      break;
    case 9:
      canvas.Tab();
      break;
    case 7:
      break;
    default:
      canvas.Draw(rest[0]);
      break;
  }
  return 1;
}

}  // namespace artformats
