#include "hosts/pixels/graphics_probe.hpp"

#include <array>
#include <charconv>
#include <vector>

namespace pixels {

namespace {

constexpr char kEsc = '\x1B';

enum class Reply {
  kDeviceAttributes,
  kWindowReport,
  kGraphicsAttributes,
  kKitty,
  kOther,
  kIncomplete
};

struct Scanned {
  Reply kind = Reply::kOther;
  std::size_t length = 1;
};

// A CSI sequence from input[0] = ESC, input[1] = '['.
Scanned ScanCsi(std::string_view input) {
  std::size_t i = 2;
  while (i < input.size() && input[i] >= 0x20 && input[i] <= 0x3F) ++i;
  if (i == input.size()) return {Reply::kIncomplete, input.size()};
  const char final_byte = input[i];
  if (final_byte < 0x40 || final_byte > 0x7E) return {Reply::kOther, i};
  const bool private_marker = input[2] == '?';
  Reply kind = Reply::kOther;
  if (final_byte == 'c' && private_marker) kind = Reply::kDeviceAttributes;
  if (final_byte == 'S' && private_marker) kind = Reply::kGraphicsAttributes;
  if (final_byte == 't' && !private_marker) kind = Reply::kWindowReport;
  return {kind, i + 1};
}

// An APC string from input[0] = ESC, input[1] = '_', to its ST (ESC \).
Scanned ScanApc(std::string_view input) {
  const std::size_t end = input.find("\x1B\\", 2);
  if (end == std::string_view::npos) return {Reply::kIncomplete, input.size()};
  const bool kitty = input.size() > 2 && input[2] == 'G';
  return {kitty ? Reply::kKitty : Reply::kOther, end + 2};
}

Scanned Scan(std::string_view input) {
  if (input[0] != kEsc) return {Reply::kOther, 1};
  if (input.size() == 1) return {Reply::kIncomplete, 1};
  if (input[1] == '[') return ScanCsi(input);
  if (input[1] == '_') return ScanApc(input);
  return {Reply::kOther, 1};
}

bool ParameterIs(std::string_view parameter, long expected) {
  long value = 0;
  const auto [end, error] =
      std::from_chars(parameter.data(), parameter.data() + parameter.size(), value);
  return error == std::errc() && end == parameter.data() + parameter.size() && value == expected;
}

// ESC [ ? 62 ; 4 ; 22 c: attribute 4 is sixel graphics.
bool HasSixel(std::string_view reply) {
  std::string_view parameters = reply.substr(3, reply.size() - 4);
  while (true) {
    const std::size_t semicolon = parameters.find(';');
    if (ParameterIs(parameters.substr(0, semicolon), 4)) return true;
    if (semicolon == std::string_view::npos) return false;
    parameters.remove_prefix(semicolon + 1);
  }
}

// The numbers of a CSI reply between its introducer (and private marker) and its final
// byte; empty when one is no number.
std::vector<long> Numbers(std::string_view reply) {
  std::string_view parameters = reply.substr(2, reply.size() - 3);
  if (parameters.starts_with('?')) parameters.remove_prefix(1);
  std::vector<long> numbers;
  while (true) {
    const std::size_t semicolon = parameters.find(';');
    const std::string_view parameter = parameters.substr(0, semicolon);
    long value = 0;
    const auto [end, error] =
        std::from_chars(parameter.data(), parameter.data() + parameter.size(), value);
    if (error != std::errc() || end != parameter.data() + parameter.size()) return {};
    numbers.push_back(value);
    if (semicolon == std::string_view::npos) return numbers;
    parameters.remove_prefix(semicolon + 1);
  }
}

// A size in pixels as a reply gives it: positive and not absurd, else not given.
int Pixels(long value) { return value > 0 && value <= 1 << 16 ? static_cast<int>(value) : 0; }

// CSI 6 ; h ; w t is the cell's size, CSI 4 ; h ; w t the text area's.
void TakeWindowReport(std::string_view reply, GraphicsSupport& support) {
  const std::vector<long> n = Numbers(reply);
  if (n.size() != 3) return;
  if (n[0] == 6) {
    support.cell_height_px = Pixels(n[1]);
    support.cell_width_px = Pixels(n[2]);
  } else if (n[0] == 4) {
    support.text_height_px = Pixels(n[1]);
    support.text_width_px = Pixels(n[2]);
  }
}

// CSI ? 2 ; 0 ; w ; h S: the sixel geometry's item (2), read with success (0).
void TakeGraphicsAttributes(std::string_view reply, GraphicsSupport& support) {
  const std::vector<long> n = Numbers(reply);
  if (n.size() != 4 || n[0] != 2 || n[1] != 0) return;
  support.sixel_max_width_px = Pixels(n[2]);
  support.sixel_max_height_px = Pixels(n[3]);
}

// ESC _ G i=ID[,key=value...] ; OK ESC \ for the query's id.
bool IsKittyOk(std::string_view reply) {
  const std::string_view body = reply.substr(3, reply.size() - 5);
  const std::size_t semicolon = body.find(';');
  if (semicolon == std::string_view::npos || body.substr(semicolon + 1) != "OK") return false;
  std::string_view keys = body.substr(0, semicolon);
  while (!keys.empty()) {
    const std::size_t comma = keys.find(',');
    const std::string_view key = keys.substr(0, comma);
    if (key.starts_with("i=")) return ParameterIs(key.substr(2), kKittyQueryId);
    if (comma == std::string_view::npos) break;
    keys.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

std::string GraphicsQuery() {
  // A 1x1 RGB image of three zero bytes ("AAAA"), which a=q checks without keeping.
  return "\x1B_Gi=" + std::to_string(kKittyQueryId) +
         ",s=1,v=1,a=q,t=d,f=24;AAAA\x1B\\\x1B[16t\x1B[14t\x1B[?2;1S\x1B[c";
}

GraphicsSupport ParseProbeReplies(std::string_view input) {
  GraphicsSupport support;
  while (!input.empty()) {
    const Scanned scanned = Scan(input);
    const std::string_view sequence = input.substr(0, scanned.length);
    switch (scanned.kind) {
      case Reply::kDeviceAttributes:
        support.answered = true;
        support.sixel = support.sixel || HasSixel(sequence);
        break;
      case Reply::kWindowReport:
        TakeWindowReport(sequence, support);
        break;
      case Reply::kGraphicsAttributes:
        TakeGraphicsAttributes(sequence, support);
        break;
      case Reply::kKitty:
        support.kitty = support.kitty || IsKittyOk(sequence);
        break;
      case Reply::kOther:
      case Reply::kIncomplete:
        support.other_input += sequence;
        break;
    }
    input.remove_prefix(scanned.length);
  }
  return support;
}

GraphicsSupport ProbeGraphics(ProbeChannel& channel, int time_limit_ms) {
  channel.Write(GraphicsQuery());
  const std::int64_t deadline = channel.NowMs() + time_limit_ms;
  std::string input;
  std::array<char, 512> buffer{};
  while (true) {
    const std::int64_t left = deadline - channel.NowMs();
    if (left <= 0) break;
    const std::size_t got = channel.Read(buffer, static_cast<int>(left));
    input.append(buffer.data(), got);
    // The fence is the last reply the query asks for: nothing more to wait for.
    if (got > 0 && ParseProbeReplies(input).answered) break;
  }
  return ParseProbeReplies(input);
}

}  // namespace pixels
