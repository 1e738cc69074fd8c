#pragma once
// The last text the program wrote since it last waited: after a stop or a run-time error
// it holds the program's message, which is printed again once the screen is given back. What
// goes out is printable text only: the console driver's sequences and control codes are
// taken out, code page 437 becomes UTF-8.

#include <cstdint>
#include <span>
#include <string>

namespace host_common {

class OutputTail {
 public:
  static constexpr std::size_t kKeptBytes = 2048;
  static constexpr std::size_t kMaxLines = 4;

  void Append(std::span<const std::uint8_t> bytes);
  // The program waits: what it wrote before is not a message of its end.
  void Clear() { bytes_.clear(); }
  // The last non-empty lines of the text, at most kMaxLines, each ended by "\n".
  std::string Message() const;

 private:
  std::string bytes_;
};

}  // namespace host_common
