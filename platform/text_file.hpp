#pragma once
// The run time's text files. Reading follows the DOS text rules: a line ends at CR (13)
// and an LF (10) right behind it goes with it; the byte 26 ends the text. The end-of-line
// test holds at CR, at 26 and behind the last byte; the end-of-file test at 26 and behind
// the last byte; reading a character behind the last byte gives 26 and moves nothing, and a
// stored 26 is read like any other character.
// A lone LF is an ordinary character. Reads and writes go through a buffer of kBufferSize
// bytes; what was written reaches the file when the buffer is full and at Close.
// The program reads the art it displays as text files: while one is open for reading, the
// look of the piece it holds (PieceLook, as the drive knows it) is held on the VGA.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos_file.hpp"

namespace platform {

class TextFile {
 public:
  static constexpr std::uint8_t kEndOfText = 26;
  static constexpr std::size_t kBufferSize = 4096;

  TextFile() = default;
  // Binds the file to a name in `dir` (an open file is closed first); opens nothing.
  // `dir` must outlive the binding.
  void Assign(const DosDirectory& dir, std::string_view dos_name);

  // Each of these closes an open file first; error 102 when never assigned.
  void Reset();    // open for reading from the first byte (error 2 when missing)
  void Rewrite();  // create anew, empty, for writing (see DosFile::Create)
  void Append();   // open for writing at the end (error 2 when missing)
  void Close();    // flushes what was written; error 103 when not open
  bool IsOpen() const { return file_.IsOpen(); }

  // Reading (error 103 when closed, 104 when open for output).
  bool Eof();
  bool Eoln();
  std::uint8_t ReadChar();
  // Up to `max_chars` characters, stopping in front of the line end.
  std::string ReadString(std::size_t max_chars);
  // The characters ReadString would give, handed out as runs of the buffer: up to
  // `max_chars` of them, stopping in front of the line end and at the buffer's end. Empty
  // only in front of the line end (or for `max_chars` 0); the next call may hand out more
  // of the same line. The run is valid until the next call on the file.
  std::span<const std::uint8_t> ReadRun(std::size_t max_chars);
  // ReadChar and then, behind that character in the same buffer, what ReadRun would hand
  // out (up to `max_chars` characters in all, at least one): a line read as one run
  // without a copy. A run that stops short says nothing of the line end (the buffer may
  // have ended); ReadRun goes on from there. Behind the last byte it is a lone 26.
  std::span<const std::uint8_t> ReadCharAndRun(std::size_t max_chars);
  // Skips up to and including the line end (CR, and an LF right behind it).
  void ReadLn();

  // Writing (error 103 when closed, 105 when open for input).
  void Write(std::string_view text);
  void WriteLn(std::string_view text);  // text, then CR LF

 private:
  enum class Mode : std::uint8_t { kClosed, kInput, kOutput };
  void PrepareOpen();
  bool FillBuffer();  // false at the end of the data
  std::size_t FindEndOfText(std::size_t from) const;
  int PeekByte();                                                // -1 at the end of the data
  std::span<const std::uint8_t> TakeRun(std::size_t max_chars);  // within the buffer
  void Flush();
  void RequireInput();
  void RequireOutput();

  const DosDirectory* dir_ = nullptr;
  std::string name_;
  DosFile file_;
  PieceLookHold look_;  // while open for reading
  Mode mode_ = Mode::kClosed;
  std::array<std::uint8_t, kBufferSize> buffer_{};
  std::size_t buffer_pos_ = 0;
  std::size_t buffer_len_ = 0;      // bytes read in (input) or waiting to be written (output)
  bool end_of_data_ = false;        // the last read found the end of the file
  std::size_t end_of_text_at_ = 0;  // input: where the buffer's next 26 is (else its length)
};

}  // namespace platform
