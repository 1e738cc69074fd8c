#pragma once
// The ANSI console device driver: interprets the bytes written to standard output and
// draws them into the screen buffer at the cursor, as DOS's ANSI driver did.
//
// The cursor is the one text cursor of the screen (the BIOS cursor of page 0): the run
// time's cursor placement moves the same cursor through SetCursor.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/screen_buffer.hpp"

namespace platform {

struct CursorPosition {
  int x = 1;  // column 1..80
  int y = 1;  // row 1..25
  friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

class ConsoleDriver {
 public:
  explicit ConsoleDriver(ScreenBuffer& screen) : screen_(screen) {}

  // Interprets the bytes in order. A sequence cut off at the end of one write goes on
  // with the next write.
  void Write(std::span<const std::uint8_t> bytes);
  void Write(std::string_view text);

  CursorPosition Cursor() const { return cursor_; }
  // Places the cursor; a place outside the screen is ignored.
  void SetCursor(int x, int y);

  // The attribute that the next drawn character takes.
  std::uint8_t CurrentAttribute() const;
  CursorPosition SavedPosition() const { return saved_; }

 private:
  enum class ParseState : std::uint8_t { kText, kEscape, kControlSequence };
  static constexpr int kMaxParameters = 16;
  static constexpr int kParameterLimit = 9999;  // larger values saturate

  void WriteText(std::span<const std::uint8_t> bytes, std::size_t& i);
  void HandleControlByte(std::uint8_t byte);
  void DrawGlyph(std::uint8_t byte);
  void LineFeed();
  void ParseSequenceByte(std::uint8_t byte);
  void StartSequence();
  void ExecuteSequence(std::uint8_t final_byte);
  void SelectGraphicRendition();
  void EraseDisplay();
  void EraseToEndOfLine();
  int Parameter(int index, int missing) const;
  void UpdateAttribute();

  ScreenBuffer& screen_;
  CursorPosition cursor_{};
  CursorPosition saved_{};

  // Graphic rendition: colours in ANSI order are converted to the attribute's BIOS order
  // in UpdateAttribute alone.
  std::uint8_t foreground_ansi_ = 7;
  std::uint8_t background_ansi_ = 0;
  bool bold_ = false;
  bool blink_ = false;
  bool reverse_ = false;
  bool concealed_ = false;
  std::uint8_t attribute_ = 0x07;

  ParseState state_ = ParseState::kText;
  bool private_sequence_ = false;
  int parameter_count_ = 0;
  bool parameter_started_ = false;
  std::array<int, kMaxParameters> parameters_{};
  std::array<bool, kMaxParameters> parameter_given_{};
};

}  // namespace platform
