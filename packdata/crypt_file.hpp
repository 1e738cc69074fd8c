#pragma once
// The file object of the data files' cipher, and the encrypted layout: the 5-byte
// CryptMarker, the 256-byte substitution table T (plain byte b is stored as T[b]), then
// the substituted data.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/pc.hpp"
#include "platform/record_file.hpp"

namespace packdata {

inline constexpr std::array<std::uint8_t, 5> CryptMarker = {0x04, 0xC7, 0xB6, 0xB6, 0xC7};
inline constexpr std::size_t kHeaderSize = CryptMarker.size() + 256;  // 261
inline constexpr std::size_t kBlockSize = 4096;

using CryptBlock = std::array<std::uint8_t, kBlockSize>;

class CryptFile {
 public:
  explicit CryptFile(platform::Pc& pc) : pc_(&pc) {}

  // Mode 0: opens an existing file for reading (a failure stops the program with the name
  // and " not found!", exit code 1). Mode 1: creates the file for writing, an existing one
  // cut to length 0. Any other mode binds the name and opens nothing. The table stays.
  void Open(std::string_view name, std::uint8_t mode);
  void Close();
  // Reads up to 4096 bytes; fewer only at the end of the file.
  std::uint16_t ReadBlock(CryptBlock& buffer);
  void WriteBlock(const CryptBlock& buffer, std::uint16_t count);
  // Mode 0: a fresh table, written with the marker. Mode 1: the stored marker and table
  // read and checked, the table's inverse kept. Other modes do nothing.
  void PrepareTable(std::uint8_t mode);
  // Each of the first `count` bytes b becomes table[b]; a count of 0 or less does nothing.
  void Translate(CryptBlock& buffer, std::int16_t count) const;

  const std::array<std::uint8_t, 256>& Table() const { return table_; }

 private:
  platform::Pc* pc_;
  platform::RecordFile file_{1};
  std::array<std::uint8_t, 256> table_{};
};

// "ZARNE.DAT" to "ZARNE.TMP", then "ZARNE.TRN" to "ZARNE2.TMP".
void DecryptDataFiles(platform::Pc& pc);
// The plain "ZARNE.DAT" to its encrypted form.
void EncryptDatabase(platform::Pc& pc);

}  // namespace packdata
