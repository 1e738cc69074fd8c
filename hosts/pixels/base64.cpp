#include "hosts/pixels/base64.hpp"

namespace pixels {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

void AppendBase64(std::string& out, std::span<const std::uint8_t> bytes) {
  const std::size_t start = out.size();
  out.resize(start + (bytes.size() + 2) / 3 * 4);
  char* target = out.data() + start;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group =
        (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    *target++ = kAlphabet[(group >> 18) & 63];
    *target++ = kAlphabet[(group >> 12) & 63];
    *target++ = kAlphabet[(group >> 6) & 63];
    *target++ = kAlphabet[group & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 0) return;
  std::uint32_t group = std::uint32_t{bytes[i]} << 16;
  if (rest == 2) group |= std::uint32_t{bytes[i + 1]} << 8;
  *target++ = kAlphabet[(group >> 18) & 63];
  *target++ = kAlphabet[(group >> 12) & 63];
  *target++ = rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
  *target = '=';
}

}  // namespace pixels
