#pragma once
// Standard base64 (RFC 4648, with padding), as terminal graphics payloads carry binary data.

#include <cstdint>
#include <span>
#include <string>

namespace pixels {

void AppendBase64(std::string& out, std::span<const std::uint8_t> bytes);

}  // namespace pixels
