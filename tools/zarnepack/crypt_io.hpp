#pragma once
// Whole files to and from the encrypted layout of the data files, block by block in
// constant memory. The layout itself (marker, table, substitution) is CryptFile's.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "platform/pc.hpp"

namespace zarnepack {

// The file `plain_name` on `plain_pc`, any bytes, to `encrypted_name` on `encrypted_pc`,
// created anew with a fresh table and forced to the disk.
void EncryptAnyFile(platform::Pc& plain_pc, std::string_view plain_name, platform::Pc& encrypted_pc,
                    std::string_view encrypted_name);
// The encrypted file `encrypted_name` to the plain file `plain_name`. The source's header
// is checked before the destination is created.
void DecryptAnyFile(platform::Pc& encrypted_pc, std::string_view encrypted_name,
                    platform::Pc& plain_pc, std::string_view plain_name);

// Reads the encrypted file `name` and hands its plain data to `sink`, a block at a time.
using PlainSink = std::function<void(std::span<const std::uint8_t>)>;
void ReadDecrypted(platform::Pc& pc, std::string_view name, const PlainSink& sink);
// Writes `plain` as the encrypted file `name` (created anew, fresh table), forced to the
// disk before it is closed.
void WriteEncrypted(platform::Pc& pc, std::string_view name, std::span<const std::uint8_t> plain);

}  // namespace zarnepack
