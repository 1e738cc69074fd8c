#pragma once
// The run time's text files. Reading follows the DOS text rules: a line ends at CR (13)
// and an LF (10) right behind it goes with it; the byte 26 ends the text. The end-of-line
// test holds at CR, at 26 and behind the last byte; the end-of-file test at 26 and behind
// the last byte; reading a character at the end of the file gives 26 and moves nothing.
// A lone LF is an ordinary character. Reads and writes go through a buffer.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_file.hpp"

namespace platform {

class TextFile {
 public:
  static constexpr std::uint8_t kEndOfText = 26;

  TextFile() = default;
  // Binds the file to a name in `dir`; opens nothing.
  void Assign(const DosDirectory& dir, std::string_view dos_name);

  void Reset();    // open for reading from the first byte (error 2 when missing)
  void Rewrite();  // create anew, empty, for writing
  void Append();   // open for writing at the end
  void Close();    // flushes what was written; error 103 when not open
  bool IsOpen() const { return file_.IsOpen(); }

  // Reading (error 104 when not open for input).
  bool Eof();
  bool Eoln();
  std::uint8_t ReadChar();
  // Up to `max_chars` characters, stopping in front of the line end.
  std::string ReadString(std::size_t max_chars);
  // Skips up to and including the line end (CR, and an LF right behind it).
  void ReadLn();

  // Writing (error 105 when not open for output).
  void Write(std::string_view text);
  void WriteLn(std::string_view text);  // text, then CR LF

 private:
  enum class Mode : std::uint8_t { kClosed, kInput, kOutput };
  bool FillBuffer();  // false at the end of the data
  int PeekByte();     // -1 at the end of the data
  void Flush();
  void RequireInput();
  void RequireOutput();

  const DosDirectory* dir_ = nullptr;
  std::string name_;
  DosFile file_;
  Mode mode_ = Mode::kClosed;
  std::array<std::uint8_t, 4096> buffer_{};
  std::size_t buffer_pos_ = 0;
  std::size_t buffer_len_ = 0;
};

}  // namespace platform
