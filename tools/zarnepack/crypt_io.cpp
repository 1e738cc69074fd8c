#include "tools/zarnepack/crypt_io.hpp"

#include <algorithm>

#include "packdata/crypt_file.hpp"

namespace zarnepack {
using packdata::CryptBlock;
using packdata::CryptFile;
using packdata::kBlockSize;

void EncryptAnyFile(platform::Pc& plain_pc, std::string_view plain_name, platform::Pc& encrypted_pc,
                    std::string_view encrypted_name) {
  CryptFile source(plain_pc);
  CryptFile destination(encrypted_pc);
  packdata::EncryptFile(source, plain_name, destination, encrypted_name);
}

void DecryptAnyFile(platform::Pc& encrypted_pc, std::string_view encrypted_name,
                    platform::Pc& plain_pc, std::string_view plain_name) {
  CryptFile source(encrypted_pc);
  CryptFile destination(plain_pc);
  packdata::DecryptFile(source, encrypted_name, destination, plain_name);
}

void ReadDecrypted(platform::Pc& pc, std::string_view name, const PlainSink& sink) {
  CryptFile source(pc);
  source.Open(name, packdata::CryptOpen::kRead);
  source.PrepareTable(packdata::CryptTable::kLoad);
  CryptBlock buffer{};
  std::uint16_t count = 0;
  do {
    count = source.ReadBlock(buffer);
    source.Translate(buffer, static_cast<std::int16_t>(count));
    if (count > 0) sink(std::span<const std::uint8_t>(buffer.data(), count));
  } while (count == kBlockSize);
  source.Close();
}

void WriteEncrypted(platform::Pc& pc, std::string_view name, std::span<const std::uint8_t> plain) {
  CryptFile destination(pc);
  destination.Open(name, packdata::CryptOpen::kCreate);
  destination.PrepareTable(packdata::CryptTable::kMake);
  CryptBlock buffer{};
  while (!plain.empty()) {
    const std::size_t n = std::min(plain.size(), kBlockSize);
    std::copy_n(plain.begin(), n, buffer.begin());
    destination.Translate(buffer, static_cast<std::int16_t>(n));
    destination.WriteBlock(buffer, static_cast<std::uint16_t>(n));
    plain = plain.subspan(n);
  }
  destination.Sync();
  destination.Close();
}

}  // namespace zarnepack
