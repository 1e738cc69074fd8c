#pragma once
// Encrypted files and packs built here, without the code under test: the data files'
// layout (the 5-byte marker, the 256-byte table T with plain byte b stored as T[b], then
// the substituted data), a reader that takes such a file apart, and the stored records of
// an info database.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

using Bytes = std::vector<std::uint8_t>;
using Table = std::array<std::uint8_t, 256>;

inline constexpr std::array<std::uint8_t, 5> kCryptMarker = {0x04, 0xC7, 0xB6, 0xB6, 0xC7};
inline constexpr std::size_t kCryptHeaderSize = 261;

Table IdentityTable();
// A permutation drawn from `seed`, the same for the same seed.
Table ShuffledTable(std::uint32_t seed);
bool IsPermutation(const Table& table);

// The encrypted layout of `plain` under `table`.
Bytes EncryptedLayout(const Table& table, const Bytes& plain);
// The encrypted layout with the identity table: marker, table, then the plain bytes.
std::string EncryptedIdentity(std::string_view plain);

// An encrypted file taken apart: its stored table and its plain data.
struct Decoded {
  Table table{};
  Bytes plain;
};
// Checks the marker, the length and that the table is a permutation; nullopt otherwise.
std::optional<Decoded> Decode(const Bytes& encrypted);

struct InfoEntry {
  std::string key;          // at most 12 characters
  std::string artist;       // at most 70, colour codes included
  std::string description;  // at most 46
};
// The stored records of an info database (each field a length byte, then its capacity).
std::string InfoDatabase(const std::vector<InfoEntry>& entries);

}  // namespace test_support
