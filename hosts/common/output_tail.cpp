#include "hosts/common/output_tail.hpp"

#include <deque>

#include "platform/cp437.hpp"

namespace host_common {
namespace {

constexpr char kEsc = '\x1b';

}  // namespace

void OutputTail::Append(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= kKeptBytes) {
    bytes_.assign(reinterpret_cast<const char*>(bytes.data() + bytes.size() - kKeptBytes),
                  kKeptBytes);
    return;
  }
  if (bytes_.size() + bytes.size() > 2 * kKeptBytes) {
    bytes_.erase(0, bytes_.size() + bytes.size() - kKeptBytes);
  }
  bytes_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string OutputTail::Message() const {
  std::deque<std::string> lines(1);
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes_[i]);
    if (byte == static_cast<std::uint8_t>(kEsc)) {
      // A control sequence runs to its final byte; another escape takes one byte.
      if (i + 1 < bytes_.size() && bytes_[i + 1] == '[') {
        i += 2;
        while (i < bytes_.size() && !(bytes_[i] >= 0x40 && bytes_[i] <= 0x7E)) ++i;
      } else {
        ++i;
      }
    } else if (byte == '\r' || byte == '\n') {
      if (!lines.back().empty()) lines.emplace_back();
    } else if (byte >= 0x20 && byte != 0x7F && byte != 0xFF) {
      platform::AppendUtf8(lines.back(), platform::Cp437ToUnicode(byte));
    } else if (byte == '\t') {
      lines.back().push_back(' ');
    }
  }
  if (lines.back().empty()) lines.pop_back();
  while (lines.size() > kMaxLines) lines.pop_front();
  std::string message;
  for (const std::string& line : lines) message += line + "\n";
  return message;
}

}  // namespace host_common
