/*
 * Reads one escape sequence at a time from the text and carries it out on the shared canvas. Apply
 * collects the numbers up to the final byte, Act picks the action, and SelectGraphicRendition
 * turns colour numbers into a PC attribute. Only the saved cursor place lasts from one call to the
 * next.
 */
#include "artformats/canvas_escapes.hpp"

#include <algorithm>

namespace artformats {
namespace {

// SGR 30-37 and 40-47 count colours in ANSI order (1 is red); the attribute in the PC's
// (1 is blue).
constexpr std::uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

std::size_t CanvasEscapes::Apply(Bytes rest) {
  if (rest.size() < 2 || rest[1] != '[') return rest.size() < 2 ? rest.size() : 1;
  int parameters[kMaxParameters] = {};
  int count = 0;
  bool any_digit = false;
  for (std::size_t i = 2; i < rest.size(); ++i) {
    const std::uint8_t byte = rest[i];
    if (byte >= '0' && byte <= '9') {
      if (count < kMaxParameters) {
        // The cap keeps a long run of digits from overflowing the int. Numbers past the sixteenth
        // are read but not stored.
        parameters[count] = std::min(parameters[count] * 10 + (byte - '0'), 9999);
      }
      any_digit = true;
    } else if (byte == ';') {
      count = std::min(count + 1, kMaxParameters);
      any_digit = false;
    } else if (byte == '?' || byte == '=' || byte == ' ') {
      // Private markers and intermediates: read and passed over.
    } else {
      // Counts the last number, which no semicolon follows: "1;31m" has count 1 here and becomes
      // 2. A bare "m" stays at 0.
      if (any_digit || count > 0) count = std::min(count + 1, kMaxParameters);
      Act(byte, parameters, count);
      return i + 1;
    }
  }
  return rest.size();
}

void CanvasEscapes::Act(std::uint8_t command, const int* parameters, int count) {
  const int first = count > 0 ? parameters[0] : 0;
  // A missing or zero number means one step.
  const int steps = std::max(first, 1);
  switch (command) {
    case 'A':  // CUU
      canvas_.MoveTo(canvas_.X(), std::max(canvas_.Y() - steps, 0));
      break;
    case 'B':  // CUD
      canvas_.MoveBy(0, steps);
      break;
    case 'C':  // CUF
      canvas_.MoveBy(steps, 0);
      break;
    case 'D':  // CUB
      canvas_.MoveBy(-steps, 0);
      break;
    case 'H':  // CUP
    case 'f':  // HVP
      // Row comes first and both count from 1, so "5;10H" moves to column 9, row 4; a missing
      // number means 1.
      canvas_.MoveTo(std::max(count > 1 ? parameters[1] : 1, 1) - 1, steps - 1);
      break;
    case 'J':  // ED
      canvas_.Clear();
      break;
    case 'K':  // EL
      canvas_.ClearToEndOfRow();
      break;
    case 'm':  // SGR
      SelectGraphicRendition(parameters, count);
      break;
    case 's':
      saved_x_ = canvas_.X();
      saved_y_ = canvas_.Y();
      break;
    case 'u':
      canvas_.MoveTo(saved_x_, saved_y_);
      break;
    default:
      break;
  }
}

void CanvasEscapes::SelectGraphicRendition(const int* parameters, int count) {
  // Starts from the current attribute, so whatever the sequence does not name stays. From 0x07,
  // "1;31;44" goes to 0x0F, 0x0C and then 0x1C.
  std::uint8_t attribute = canvas_.Attribute();
  if (count == 0) attribute = 0x07;
  for (int i = 0; i < count; ++i) {
    const int value = parameters[i];
    if (value == 0) {
      attribute = 0x07;
    } else if (value == 1) {
      attribute |= 0x08;
    } else if (value == 5) {
      attribute |= 0x80;
    } else if (value == 7) {
      // Black on light grey, keeping only the bright and blink bits: 0x0C becomes 0x78.
      attribute = static_cast<std::uint8_t>((attribute & 0x88) | 0x70);
    } else if (value >= 30 && value <= 37) {
      attribute = static_cast<std::uint8_t>((attribute & 0xF8) | kAnsiToPc[value - 30]);
    } else if (value >= 40 && value <= 47) {
      attribute = static_cast<std::uint8_t>((attribute & 0x8F) | (kAnsiToPc[value - 40] << 4));
    }
  }
  canvas_.SetAttribute(attribute);
}

}  // namespace artformats
