#include "tests/support/encrypted_pack.hpp"

#include <algorithm>
#include <numeric>
#include <random>

namespace test_support {
namespace {

void AppendStored(std::string& out, std::string_view text, std::size_t capacity) {
  const std::size_t length = std::min(text.size(), capacity);
  out += static_cast<char>(length);
  out += text.substr(0, length);
  out.append(capacity - length, '\0');
}

}  // namespace

Table IdentityTable() {
  Table table{};
  std::iota(table.begin(), table.end(), std::uint8_t{0});
  return table;
}

Table ShuffledTable(std::uint32_t seed) {
  Table table = IdentityTable();
  std::mt19937 generator(seed);
  std::shuffle(table.begin(), table.end(), generator);
  return table;
}

bool IsPermutation(const Table& table) {
  std::array<bool, 256> seen{};
  for (const std::uint8_t v : table) {
    if (seen[v]) return false;
    seen[v] = true;
  }
  return true;
}

Bytes EncryptedLayout(const Table& table, const Bytes& plain) {
  Bytes out(kCryptHeaderSize + plain.size());
  std::copy(kCryptMarker.begin(), kCryptMarker.end(), out.begin());
  std::copy(table.begin(), table.end(), out.begin() + kCryptMarker.size());
  for (std::size_t k = 0; k < plain.size(); ++k) out[kCryptHeaderSize + k] = table[plain[k]];
  return out;
}

std::string EncryptedIdentity(std::string_view plain) {
  const Bytes layout = EncryptedLayout(IdentityTable(), Bytes(plain.begin(), plain.end()));
  return std::string(layout.begin(), layout.end());
}

std::optional<Decoded> Decode(const Bytes& encrypted) {
  if (encrypted.size() < kCryptHeaderSize ||
      !std::equal(kCryptMarker.begin(), kCryptMarker.end(), encrypted.begin())) {
    return std::nullopt;
  }
  Decoded decoded;
  std::copy_n(encrypted.begin() + kCryptMarker.size(), 256, decoded.table.begin());
  if (!IsPermutation(decoded.table)) return std::nullopt;
  Table inverse{};
  for (std::size_t i = 0; i < 256; ++i) inverse[decoded.table[i]] = static_cast<std::uint8_t>(i);
  decoded.plain.reserve(encrypted.size() - kCryptHeaderSize);
  for (auto it = encrypted.begin() + kCryptHeaderSize; it != encrypted.end(); ++it) {
    decoded.plain.push_back(inverse[*it]);
  }
  return decoded;
}

std::string InfoDatabase(const std::vector<InfoEntry>& entries) {
  std::string out;
  for (const InfoEntry& entry : entries) {
    AppendStored(out, entry.key, 12);
    AppendStored(out, entry.artist, 70);
    AppendStored(out, entry.description, 46);
  }
  return out;
}

}  // namespace test_support
