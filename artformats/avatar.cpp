/*
 * Walks the file from code to code and draws on an 80-column TextCanvas, which becomes the cells
 * at the end. Clear and repeat are handled in the loop, ^V codes go to AvatarReader, and
 * everything else goes to PutText. Each step reports how many bytes it used, and the loop moves on
 * by that.
 */
#include "artformats/avatar.hpp"

#include "artformats/stream_text.hpp"

namespace artformats {
namespace {

constexpr std::uint8_t kClear = 12;
constexpr std::uint8_t kRepeat = 25;
constexpr std::uint8_t kCommand = 22;
constexpr std::uint8_t kClearAttribute = 0x03;

// Keeps what went wrong as two flags, so each kind of trouble gives one note however often it
// happens.
struct AvatarReader {
  TextCanvas& canvas;
  bool cut = false;
  bool skipped = false;

  // The ^V code at the start of `rest`; returns its length, 0 for one that is no code.
  std::size_t Command(Bytes rest) {
    if (rest.size() < 2) return Cut(rest);
    switch (rest[1]) {
      case 1:  // set attribute
        if (rest.size() < 3) return Cut(rest);
        canvas.SetAttribute(static_cast<std::uint8_t>(rest[2] & 0x7F));
        return 3;
      case 2:  // blink on
        canvas.SetAttribute(static_cast<std::uint8_t>(canvas.Attribute() | 0x80));
        return 2;
      case 3:
        canvas.MoveTo(canvas.X(), canvas.Y() > 0 ? canvas.Y() - 1 : 0);
        return 2;
      case 4:
        canvas.MoveBy(0, 1);
        return 2;
      case 5:
        canvas.MoveBy(-1, 0);
        return 2;
      case 6:
        canvas.MoveBy(1, 0);
        return 2;
      case 7:
        canvas.ClearToEndOfRow();
        return 2;
      case 8:  // place the cursor
        if (rest.size() < 4) return Cut(rest);
        // The file gives the row first and counts from 1: 5 then 10 moves to column 9, row 4
        // counted from 0.
        canvas.MoveTo(rest[3] - 1, rest[2] - 1);
        return 4;
      default:
        return SkipLevelZeroPlus(rest);
    }
  }

  // The level 0+ codes, by their lengths: ^V^I and ^V^N none, ^V^J and ^V^K five bytes,
  // ^V^L three, ^V^M four, ^V^Y a count, that many bytes, and a repeat count.
  std::size_t SkipLevelZeroPlus(Bytes rest) {
    std::size_t size = 0;
    switch (rest[1]) {
      case 9:
      case 14:
        size = 2;
        break;
      case 10:
      case 11:
        size = 7;
        break;
      case 12:
        size = 5;
        break;
      case 13:
        size = 6;
        break;
      case 25:
        if (rest.size() < 3) return Cut(rest);
        // Two bytes of code, the count, that many bytes and the repeat count: a count of 5 makes
        // 9.
        size = 4 + std::size_t{rest[2]};
        break;
      default:
        return 0;
    }
    skipped = true;
    // Checked before the size is returned, so the caller never steps past the end of the content.
    if (rest.size() < size) return Cut(rest);
    return size;
  }

  std::size_t Cut(Bytes rest) {
    cut = true;
    // Claiming all that is left ends the caller's loop.
    return rest.size();
  }
};

}  // namespace

DecodedArt DecodeAvatar(Bytes file, const SauceHints& hints) {
  DecodedArt art;
  art.format = ArtFormat::kAvatar;
  const Bytes content = ContentOf(file, hints);
  TextCanvas canvas(80);
  // Made once for the whole file, so a cursor place saved by one escape sequence is still there
  // for a later one.
  CanvasEscapes escapes(canvas);
  AvatarReader reader{canvas};
  std::size_t at = 0;
  while (at < content.size()) {
    const Bytes rest = content.subspan(at);
    if (rest[0] == kClear) {
      canvas.SetAttribute(kClearAttribute);
      canvas.Clear();
      ++at;
      continue;
    }
    if (rest[0] == kRepeat) {
      if (rest.size() < 3) {
        reader.Cut(rest);
        break;
      }
      // The byte goes straight to the canvas, so a code byte is drawn here and not obeyed. A count
      // of 0 draws nothing but still uses three bytes.
      for (int i = 0; i < rest[2]; ++i) canvas.Draw(rest[1]);
      at += 3;
      continue;
    }
    if (rest[0] == kCommand) {
      // A result of 0 means no known code; the ^V then falls through to PutText.
      if (const std::size_t taken = reader.Command(rest)) {
        at += taken;
        continue;
      }
    }
    const std::size_t taken = PutText(rest, canvas, escapes);
    if (taken == 0) break;
    at += taken;
  }
  if (reader.cut) art.notes.emplace_back("the last Avatar code is cut short");
  if (reader.skipped) art.notes.emplace_back("Avatar level 0+ codes were passed over");
  // Must come before the height is tested, as it fills `art`.
  canvas.Finish(art);
  if (art.height == 0) art.notes.emplace_back("the file draws nothing");
  return art;
}

}  // namespace artformats
