#include "platform/text_file.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/program_end.hpp"

namespace platform {
namespace {

constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kLf = 10;

bool EndsLine(std::uint8_t byte) { return byte == kCr || byte == TextFile::kEndOfText; }

}  // namespace

void TextFile::Assign(const DosDirectory& dir, std::string_view dos_name) {
  if (IsOpen()) Close();
  dir_ = &dir;
  name_ = std::string(dos_name);
}

void TextFile::PrepareOpen() {
  if (dir_ == nullptr) RaiseRunTimeError(error::kFileNotAssigned);
  if (IsOpen()) Close();
  mode_ = Mode::kClosed;
  buffer_pos_ = 0;
  buffer_len_ = 0;
  end_of_data_ = false;
}

void TextFile::Reset() {
  PrepareOpen();
  file_.Open(*dir_, name_, FileAccess::kReadOnly);
  look_ = dir_->HoldLook(file_.Look());
  mode_ = Mode::kInput;
}

void TextFile::Rewrite() {
  PrepareOpen();
  file_.Create(*dir_, name_);
  mode_ = Mode::kOutput;
}

void TextFile::Append() {
  PrepareOpen();
  file_.OpenForAppend(*dir_, name_);
  mode_ = Mode::kOutput;
}

void TextFile::Close() {
  if (!IsOpen()) RaiseRunTimeError(error::kFileNotOpen);
  const Mode was = std::exchange(mode_, Mode::kClosed);
  look_ = PieceLookHold();  // the program's own blink mode is back at the close
  if (was == Mode::kOutput) {
    try {
      Flush();
    } catch (...) {
      DosFile dropped = std::move(file_);  // closed on the way out
      throw;
    }
  }
  buffer_pos_ = 0;
  buffer_len_ = 0;
  file_.Close();
}

void TextFile::RequireInput() {
  if (mode_ == Mode::kClosed) RaiseRunTimeError(error::kFileNotOpen);
  if (mode_ != Mode::kInput) RaiseRunTimeError(error::kNotOpenForInput);
}

void TextFile::RequireOutput() {
  if (mode_ == Mode::kClosed) RaiseRunTimeError(error::kFileNotOpen);
  if (mode_ != Mode::kOutput) RaiseRunTimeError(error::kNotOpenForOutput);
}

bool TextFile::FillBuffer() {
  buffer_pos_ = 0;
  buffer_len_ = 0;
  if (end_of_data_) return false;
  buffer_len_ = file_.Read(buffer_);
  end_of_data_ = buffer_len_ < buffer_.size();
  end_of_text_at_ = FindEndOfText(0);
  return buffer_len_ > 0;
}

int TextFile::PeekByte() {
  if (buffer_pos_ == buffer_len_ && !FillBuffer()) return -1;
  return buffer_[buffer_pos_];
}

bool TextFile::Eof() {
  RequireInput();
  const int byte = PeekByte();
  return byte < 0 || byte == kEndOfText;
}

bool TextFile::Eoln() {
  RequireInput();
  const int byte = PeekByte();
  return byte < 0 || EndsLine(static_cast<std::uint8_t>(byte));
}

std::uint8_t TextFile::ReadChar() {
  RequireInput();
  const int byte = PeekByte();
  // Behind the last byte the read gives 26 and the position stays. A stored 26 is read
  // like any other character: a display that reads it first goes on behind it, although
  // every end test holds in front of it.
  if (byte < 0) return kEndOfText;
  ++buffer_pos_;
  return static_cast<std::uint8_t>(byte);
}

std::string TextFile::ReadString(std::size_t max_chars) {
  std::string text;
  for (;;) {
    const std::span<const std::uint8_t> run = ReadRun(max_chars - text.size());
    if (run.empty()) break;
    text.append(reinterpret_cast<const char*>(run.data()), run.size());
  }
  return text;
}

// The position of the first 26 at or behind `from` in the buffer, else its length: found
// once a buffer, since a run looks for it in front of every CR.
std::size_t TextFile::FindEndOfText(std::size_t from) const {
  const void* found = std::memchr(buffer_.data() + from, kEndOfText, buffer_len_ - from);
  return found != nullptr
             ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - buffer_.data())
             : buffer_len_;
}

std::span<const std::uint8_t> TextFile::ReadRun(std::size_t max_chars) {
  RequireInput();
  if (max_chars == 0 || (buffer_pos_ == buffer_len_ && !FillBuffer())) return {};
  return TakeRun(max_chars);
}

std::span<const std::uint8_t> TextFile::ReadCharAndRun(std::size_t max_chars) {
  static constexpr std::uint8_t kBehindTheEnd = kEndOfText;
  RequireInput();
  if (PeekByte() < 0) return {&kBehindTheEnd, 1};
  const std::uint8_t* first = buffer_.data() + buffer_pos_++;
  return {first, 1 + (max_chars > 1 ? TakeRun(max_chars - 1).size() : 0)};
}

// Up to `max_chars` characters from the position, stopping in front of the line end and
// at the buffer's end; the buffer is not filled again.
std::span<const std::uint8_t> TextFile::TakeRun(std::size_t max_chars) {
  // A 26 that ReadChar took is behind the position: the next one is looked for.
  if (end_of_text_at_ < buffer_pos_) end_of_text_at_ = FindEndOfText(buffer_pos_);
  const std::uint8_t* first = buffer_.data() + buffer_pos_;
  const std::size_t room =
      std::min(max_chars, std::min(buffer_len_, end_of_text_at_) - buffer_pos_);
  const void* cr = std::memchr(first, kCr, room);  // many bytes at a time
  const std::size_t count =
      cr != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(cr) - first) : room;
  buffer_pos_ += count;
  return {first, count};
}

void TextFile::ReadLn() {
  RequireInput();
  for (;;) {
    if (buffer_pos_ == buffer_len_ && !FillBuffer()) return;
    const auto first = buffer_.begin() + static_cast<std::ptrdiff_t>(buffer_pos_);
    const auto last = buffer_.begin() + static_cast<std::ptrdiff_t>(buffer_len_);
    const auto stop = std::find_if(first, last, EndsLine);
    buffer_pos_ = static_cast<std::size_t>(stop - buffer_.begin());
    if (stop == last) continue;
    if (*stop == kEndOfText) return;
    ++buffer_pos_;                         // the CR
    if (PeekByte() == kLf) ++buffer_pos_;  // and the LF behind it, maybe in the next buffer
    return;
  }
}

void TextFile::Write(std::string_view text) {
  RequireOutput();
  if (buffer_len_ + text.size() > buffer_.size()) Flush();
  if (text.size() >= buffer_.size()) {
    file_.Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    return;
  }
  std::copy(text.begin(), text.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(buffer_len_));
  buffer_len_ += text.size();
}

void TextFile::WriteLn(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void TextFile::Flush() {
  const std::size_t count = std::exchange(buffer_len_, 0);
  if (count > 0) file_.Write(std::span<const std::uint8_t>(buffer_.data(), count));
}

}  // namespace platform
