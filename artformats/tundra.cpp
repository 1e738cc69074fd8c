/*
 * Decodes a Tundra stream by replaying it on a TextCanvas, one code or plain glyph at a time,
 * until the bytes run out or a code lacks some of its own. The 24-bit colours pass through
 * ColourMap to text colours, which persist from code to code and are packed into the canvas's
 * attribute. Finish runs after a cut stream too, so what was drawn before the cut is kept beside
 * the note.
 */
#include "artformats/tundra.hpp"

#include <array>
#include <string>

#include "artformats/text_canvas.hpp"

namespace artformats {
namespace {

constexpr std::uint8_t kPosition = 1;
constexpr std::uint8_t kForeground = 2;
constexpr std::uint8_t kBackground = 4;
constexpr std::uint8_t kBoth = 6;

// The VGA's 16 text colours at power-on, in 8 bits a channel.
constexpr std::array<std::uint32_t, 16> kTextColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Reads four bytes without checking the bounds; DecodeTundra first makes sure that the whole code
// is there.
std::uint32_t BigEndianAt(Bytes bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
         (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

int Channel(std::uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

int WidthOf(const SauceHints& hints) {
  if (hints.present && hints.data_type == kSauceCharacter && hints.t_info1 > 0) {
    return hints.t_info1;
  }
  return 80;
}

// The stream's colours mapped to text colours, with how many were not a text colour.
struct ColourMap {
  int inexact = 0;
  std::uint8_t Map(std::uint32_t rgb) {
    const std::uint8_t colour = NearestTextColour(rgb);
    // The top byte counts neither here nor in the distance. Each mapping is counted, so one
    // inexact colour used twice adds 2.
    if (kTextColours[colour] != (rgb & 0xFFFFFF)) ++inexact;
    return colour;
  }
};

}  // namespace

std::uint8_t NearestTextColour(std::uint32_t rgb) {
  std::uint8_t best = 0;
  int best_distance = 0x7FFFFFFF;
  for (std::size_t i = 0; i < kTextColours.size(); ++i) {
    int distance = 0;
    for (int shift : {16, 8, 0}) {
      const int d = Channel(rgb, shift) - Channel(kTextColours[i], shift);
      distance += d * d;
    }
    // Strictly less, so a tie goes to the lower index. The largest distance, 3 * 255 * 255 =
    // 195075, fits an int easily.
    if (distance < best_distance) {
      best_distance = distance;
      best = static_cast<std::uint8_t>(i);
    }
  }
  return best;
}

DecodedArt DecodeTundra(Bytes file, const SauceHints& hints) {
  DecodedArt art;
  art.format = ArtFormat::kTundra;
  art.ice_colours = true;
  const Bytes content = ContentOf(file, hints);
  if (!StartsWith(content, kTundraSignature)) {
    art.notes.emplace_back("not a Tundra file: it does not start with 24 and \"TUNDRA24\"");
    return art;
  }
  TextCanvas canvas(WidthOf(hints));
  ColourMap colours;
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  bool cut = false;
  std::size_t at = kTundraSignature.size();
  while (at < content.size()) {
    const std::uint8_t code = content[at];
    if (code == kPosition) {
      if (content.size() - at < 9) {
        cut = true;
        break;
      }
      const std::uint32_t row = BigEndianAt(content, at + 1);
      const std::uint32_t column = BigEndianAt(content, at + 5);
      // Capped while still unsigned: 0xFFFFFFFF cast straight to int would turn negative and land
      // on row 0 instead of past the last row.
      canvas.MoveTo(static_cast<int>(std::min<std::uint32_t>(column, kMaxWidth)),
                    static_cast<int>(std::min<std::uint32_t>(row, kMaxCells)));
      at += 9;
      continue;
    }
    if (code != kForeground && code != kBackground && code != kBoth) {
      canvas.Draw(code);
      ++at;
      continue;
    }
    // Code, character and one colour take 1 + 1 + 4 = 6 bytes; the second colour of code 6 makes
    // it 10.
    const std::size_t size = code == kBoth ? 10 : 6;
    if (content.size() - at < size) {
      cut = true;
      break;
    }
    // Drawn whatever its value, which is how the glyphs 1, 2, 4 and 6 can appear at all.
    const std::uint8_t character = content[at + 1];
    if (code != kBackground) foreground = colours.Map(BigEndianAt(content, at + 2));
    if (code != kForeground) {
      background = colours.Map(BigEndianAt(content, at + (code == kBoth ? 6 : 2)));
    }
    // Background 4 with foreground 14 gives 0x4E. A background above 7 sets the top bit, which is
    // why ice_colours is on.
    canvas.SetAttribute(static_cast<std::uint8_t>(background << 4 | foreground));
    canvas.Draw(character);
    at += size;
  }
  if (cut) art.notes.emplace_back("the last code is cut short");
  if (colours.inexact > 0) {
    art.notes.push_back("24-bit colours were mapped to the nearest of the 16 VGA colours (" +
                        CountOf(colours.inexact, "colour") + " not among them)");
  }
  canvas.Finish(art);
  return art;
}

}  // namespace artformats
