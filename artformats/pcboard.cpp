/*
 * Walks the content from front to back, offering each '@' it stands on to PutCode and giving the
 * rest, or an '@' that starts no code, to PutText. Both work on the same canvas and return the
 * bytes they took, which moves the loop on.
 */
#include "artformats/pcboard.hpp"

#include "artformats/stream_text.hpp"

namespace artformats {
namespace {

int HexDigit(std::uint8_t byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  return -1;
}

int DigitValue(std::uint8_t byte) { return byte >= '0' && byte <= '9' ? byte - '0' : -1; }

// The code at the start of `rest` (an '@') carried out; returns its length, 0 for an '@'
// that starts no code.
std::size_t PutCode(Bytes rest, TextCanvas& canvas) {
  if (rest.size() >= 4 && (rest[1] == 'X' || rest[1] == 'x')) {
    const int background = HexDigit(rest[2]);
    const int foreground = HexDigit(rest[3]);
    // Both digits are tested before the attribute is set, so "@XG1" changes nothing and its '@'
    // goes on to PutText.
    if (background < 0 || foreground < 0) return 0;
    // "@X1F" gives 1 << 4 | 15, which is 0x1F.
    canvas.SetAttribute(static_cast<std::uint8_t>(background << 4 | foreground));
    return 4;
  }
  if (StartsWith(rest, "@CLS@")) {
    canvas.Clear();
    return 5;
  }
  if (StartsWith(rest, "@POS:")) {
    int column = 0;
    std::size_t at = 5;
    // Takes at most four digits, at offsets 5 to 8, so column stays within 9999; a fifth digit
    // fails the test for '@' below.
    for (; at < rest.size() && at < 9 && DigitValue(rest[at]) >= 0; ++at) {
      column = column * 10 + DigitValue(rest[at]);
    }
    if (at == 5 || at >= rest.size() || rest[at] != '@') return 0;
    canvas.MoveTo(column - 1, canvas.Y());
    return at + 1;
  }
  return 0;
}

}  // namespace

DecodedArt DecodePcBoard(Bytes file, const SauceHints& hints) {
  DecodedArt art;
  art.format = ArtFormat::kPcBoard;
  const Bytes content = ContentOf(file, hints);
  TextCanvas canvas(80);
  CanvasEscapes escapes(canvas);
  std::size_t at = 0;
  while (at < content.size()) {
    const Bytes rest = content.subspan(at);
    if (rest[0] == '@') {
      if (const std::size_t taken = PutCode(rest, canvas)) {
        at += taken;
        continue;
      }
    }
    const std::size_t taken = PutText(rest, canvas, escapes);
    // When nothing was taken the piece ends here; otherwise the loop would stay on the same byte
    // for ever.
    if (taken == 0) break;
    at += taken;
  }
  canvas.Finish(art);
  if (art.height == 0) art.notes.emplace_back("the file draws nothing");
  return art;
}

}  // namespace artformats
