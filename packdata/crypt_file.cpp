#include "packdata/crypt_file.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define ZARNE_TRANSLATE_AVX2 1
#endif

#include <atomic>

#include "packdata/pack_files.hpp"
#include "platform/program_end.hpp"

namespace packdata {
namespace {

constexpr int kExitNotFound = 1;
constexpr int kExitNotEncrypted = 1;
constexpr int kExitBadTable = 2;

// Writes the stop's line and ends the program at once.
[[noreturn]] void Stop(platform::Pc& pc, std::string_view line, int exit_code) {
  pc.WriteLine(line);
  platform::Halt(exit_code);
}

using ByteTable = std::array<std::uint8_t, 256>;

// Eight bytes at a time: one load and one store for eight lookups. Each byte keeps its
// place whatever the machine's byte order.
void TranslateScalar(std::uint8_t* data, std::size_t n, const ByteTable& table) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, data + i, sizeof word);
    const auto lane = [&](unsigned shift) {
      return std::uint64_t{table[(word >> shift) & 0xFF]} << shift;
    };
    const std::uint64_t translated =
        lane(0) | lane(8) | lane(16) | lane(24) | lane(32) | lane(40) | lane(48) | lane(56);
    std::memcpy(data + i, &translated, sizeof translated);
  }
  for (; i < n; ++i) data[i] = table[data[i]];
}

#ifdef ZARNE_TRANSLATE_AVX2
// 32 bytes at a time: the table as 16 rows of 16 entries, each row looked up by the low
// nibble with a byte shuffle (in both 128-bit lanes), and the row picked by a tree of
// blends on the high nibble's four bits (a blend takes each byte's top bit, so the bit in
// question is shifted up to it). Returns how many bytes it translated, a multiple of 32;
// the rest is left to the scalar code.
__attribute__((target("avx2"))) std::size_t TranslateAvx2(std::uint8_t* data, std::size_t n,
                                                          const ByteTable& table) {
  // Plain arrays: a vector type's attributes would be lost as a template argument.
  __m256i rows[16];
  for (std::size_t k = 0; k < 16; ++k) {
    const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data() + 16 * k));
    rows[k] = _mm256_broadcastsi128_si256(row);
  }
  const __m256i low_nibble = _mm256_set1_epi8(0x0F);
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    auto* at = reinterpret_cast<__m256i*>(data + i);
    const __m256i bytes = _mm256_loadu_si256(at);
    const __m256i index = _mm256_and_si256(bytes, low_nibble);
    const __m256i bit4 = _mm256_slli_epi16(bytes, 3);
    const __m256i bit5 = _mm256_slli_epi16(bytes, 2);
    const __m256i bit6 = _mm256_slli_epi16(bytes, 1);
    __m256i pairs[8];
    for (std::size_t k = 0; k < 8; ++k) {
      pairs[k] = _mm256_blendv_epi8(_mm256_shuffle_epi8(rows[2 * k], index),
                                    _mm256_shuffle_epi8(rows[2 * k + 1], index), bit4);
    }
    __m256i quads[4];
    for (std::size_t k = 0; k < 4; ++k) {
      quads[k] = _mm256_blendv_epi8(pairs[2 * k], pairs[2 * k + 1], bit5);
    }
    const __m256i low_half = _mm256_blendv_epi8(quads[0], quads[1], bit6);
    const __m256i high_half = _mm256_blendv_epi8(quads[2], quads[3], bit6);
    _mm256_storeu_si256(at, _mm256_blendv_epi8(low_half, high_half, bytes));
  }
  return i;
}

// Whether the processor has AVX2 and the system saves its registers (the YMM state in
// XCR0), asked once. Asked here rather than with __builtin_cpu_supports, whose run-time
// support probes every feature in a constructor at each start: in a virtual machine each
// cpuid is a trap to the hypervisor (about 3 us on the benchmark machine).
bool AskAvx2() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  __cpuid(1, eax, ebx, ecx, edx);
  if ((ecx & bit_OSXSAVE) == 0 || (ecx & bit_AVX) == 0) return false;
  unsigned xcr0 = 0, xcr0_high = 0;
  __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0_high) : "c"(0));
  constexpr unsigned kXmmAndYmmState = 0x6;
  if ((xcr0 & kXmmAndYmmState) != kXmmAndYmmState) return false;
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  return (ebx & bit_AVX2) != 0;
}

// The bytes a run translates with the scalar code before the processor is asked: the
// three cpuid of the question cost more than the scalar code takes on a small pack's
// data files, and a large database pays the question back within its first blocks.
constexpr std::size_t kScalarBytesBeforeAsking = 64 * 1024;
std::atomic<std::size_t> g_scalar_bytes{0};

bool UseAvx2(std::size_t n) {
  if (g_scalar_bytes.load(std::memory_order_relaxed) < kScalarBytesBeforeAsking) {
    g_scalar_bytes.fetch_add(n, std::memory_order_relaxed);
    return false;
  }
  static const bool has_avx2 = AskAvx2();
  return has_avx2;
}
#endif

}  // namespace

void BlockCopy(CryptFile& source, CryptFile& destination, const CryptFile& translator) {
  CryptBlock buffer{};
  std::uint16_t count = 0;
  do {
    count = source.ReadBlock(buffer);
    translator.Translate(buffer, static_cast<std::int16_t>(count));
    destination.WriteBlock(buffer, count);
  } while (count == kBlockSize);
}

void DecryptFile(CryptFile& source, std::string_view encrypted_name, CryptFile& destination,
                 std::string_view plain_name) {
  source.Open(encrypted_name, CryptOpen::kRead);
  source.PrepareTable(CryptTable::kLoad);
  destination.Open(plain_name, CryptOpen::kCreate);
  BlockCopy(source, destination, source);
  source.Close();
  destination.Close();
}

void EncryptFile(CryptFile& source, std::string_view plain_name, CryptFile& destination,
                 std::string_view encrypted_name) {
  source.Open(plain_name, CryptOpen::kRead);
  destination.Open(encrypted_name, CryptOpen::kCreate);
  destination.PrepareTable(CryptTable::kMake);
  BlockCopy(source, destination, destination);
  destination.Sync();
  source.Close();
  destination.Close();
}

void CryptFile::Open(std::string_view name, CryptOpen mode) {
  buffer_start_ = 0;
  buffer_end_ = 0;
  transferred_ = 0;
  writing_ = mode == CryptOpen::kCreate;
  file_.Assign(pc_->Dos(), name);
  if (mode == CryptOpen::kRead) {
    // Only read, so a data file without write permission opens like any other.
    try {
      file_.Reset(platform::FileAccess::kReadOnly);
    } catch (const platform::RunTimeError&) {
      Stop(*pc_, std::string(name) + " not found!", kExitNotFound);
    }
  } else if (mode == CryptOpen::kCreate) {
    file_.Rewrite();
  }
}

void CryptFile::Close() {
  Flush();
  file_.Close();
}

void CryptFile::Sync() {
  Flush();
  file_.Sync();
}

std::uint16_t CryptFile::ReadBlock(CryptBlock& buffer) {
  return static_cast<std::uint16_t>(ReadBytes(buffer));
}

void CryptFile::WriteBlock(const CryptBlock& buffer, std::uint16_t count) {
  const std::size_t n = std::min<std::size_t>(count, kBlockSize);
  WriteBytes(std::span<const std::uint8_t>(buffer.data(), n));
}

std::size_t CryptFile::ReadBytes(std::span<std::uint8_t> out) {
  if (writing_) return file_.BlockRead(out);  // the file reports the misuse
  std::size_t done = 0;
  while (done < out.size()) {
    if (buffer_start_ == buffer_end_) {
      if (buffer_end_ == buffer_size_) GrowAfterFullTransfer();
      const std::size_t room = TransferRoom();
      buffer_start_ = 0;
      buffer_end_ = file_.BlockRead(std::span<std::uint8_t>(buffer_.get(), room));
      transferred_ += buffer_end_;
      if (buffer_end_ == 0) break;
    }
    const std::size_t n = std::min(out.size() - done, buffer_end_ - buffer_start_);
    std::copy_n(buffer_.get() + buffer_start_, n, out.begin() + static_cast<std::ptrdiff_t>(done));
    buffer_start_ += n;
    done += n;
  }
  return done;
}

void CryptFile::WriteBytes(std::span<const std::uint8_t> bytes) {
  if (!writing_) {
    if (!bytes.empty()) file_.BlockWrite(bytes);  // the file reports the misuse
    return;
  }
  while (!bytes.empty()) {
    if (buffer_end_ == TransferRoom()) {
      const bool full = buffer_end_ == buffer_size_;
      Flush();
      if (full) GrowAfterFullTransfer();
    }
    const std::size_t n = std::min(bytes.size(), TransferRoom() - buffer_end_);
    std::copy_n(bytes.begin(), n, buffer_.get() + buffer_end_);
    buffer_end_ += n;
    bytes = bytes.subspan(n);
  }
}

void CryptFile::Flush() {
  if (!writing_ || buffer_end_ == 0) return;
  const std::size_t n = buffer_end_;
  buffer_end_ = 0;
  file_.BlockWrite(std::span<const std::uint8_t>(buffer_.get(), n));
  transferred_ += n;
}

void CryptFile::GrowAfterFullTransfer() {
  if (buffer_size_ == kFileBufferSize) return;
  buffer_.reset(new std::uint8_t[kFileBufferSize]);  // unzeroed, as in the constructor
  buffer_size_ = kFileBufferSize;
  buffer_start_ = 0;
  buffer_end_ = 0;
}

void CryptFile::PrepareTable(CryptTable mode) {
  if (mode == CryptTable::kMake) {
    MakeTable();
  } else if (mode == CryptTable::kLoad) {
    LoadTable();
  }
}

void CryptFile::MakeTable() {
  // Draws until every byte value has come once; a value drawn again is discarded.
  pc_->Randomize();
  std::array<bool, 256> used{};
  std::size_t i = 0;
  while (i < table_.size()) {
    const auto value = static_cast<std::uint8_t>(pc_->Random(256));
    if (used[value]) continue;
    used[value] = true;
    table_[i] = value;
    ++i;
  }
  std::array<std::uint8_t, kHeaderSize> header{};
  std::copy(CryptMarker.begin(), CryptMarker.end(), header.begin());
  std::copy(table_.begin(), table_.end(), header.begin() + CryptMarker.size());
  WriteBytes(header);
}

void CryptFile::LoadTable() {
  std::array<std::uint8_t, CryptMarker.size()> marker{};
  if (ReadBytes(marker) < marker.size() || marker != CryptMarker) {
    Stop(*pc_, "File not encrypted", kExitNotEncrypted);
  }
  std::array<std::uint8_t, 256> stored{};
  if (ReadBytes(stored) < stored.size()) {
    Stop(*pc_, "Bad or short encryption table found", kExitBadTable);
  }
  // The stored table is not checked to be a permutation: where a stored value occurs more
  // than once the highest index wins, and a value it lacks decrypts to 0.
  std::array<std::uint8_t, 256> inverse{};
  for (std::size_t i = 0; i < stored.size(); ++i) {
    inverse[stored[i]] = static_cast<std::uint8_t>(i);
  }
  table_ = inverse;
}

void CryptFile::Translate(CryptBlock& buffer, std::int16_t count) const {
  if (count <= 0) return;
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), kBlockSize);
  // A local copy, so that the writes into the buffer cannot be taken to change the table.
  const ByteTable table = table_;
  std::size_t done = 0;
#ifdef ZARNE_TRANSLATE_AVX2
  if (UseAvx2(n)) done = TranslateAvx2(buffer.data(), n, table);
#endif
  TranslateScalar(buffer.data() + done, n - done, table);
}

std::vector<std::uint8_t> EncryptedLayout(std::span<const std::uint8_t> plain,
                                          const std::array<std::uint8_t, 256>& table) {
  std::vector<std::uint8_t> layout(kHeaderSize + plain.size());
  std::copy(CryptMarker.begin(), CryptMarker.end(), layout.begin());
  std::copy(table.begin(), table.end(), layout.begin() + CryptMarker.size());
  std::copy(plain.begin(), plain.end(), layout.begin() + kHeaderSize);
  TranslateScalar(layout.data() + kHeaderSize, plain.size(), table);
  return layout;
}

void DecryptDataFiles(platform::Pc& pc) {
  CryptFile source(pc);
  CryptFile destination(pc);
  DecryptFile(source, kDatabaseName, destination, kPlainDatabaseName);
  DecryptFile(source, kNewsName, destination, kPlainNewsName);
}

void EncryptFile(platform::Pc& pc, std::string_view plain_name, std::string_view encrypted_name) {
  CryptFile source(pc);
  CryptFile destination(pc);
  EncryptFile(source, plain_name, destination, encrypted_name);
}

void EncryptDatabase(platform::Pc& pc) {
  EncryptFile(pc, kDatabaseName, kPlainDatabaseName);
  // One step, so that a crash leaves either the plain database or the encrypted one.
  pc.Dos().Replace(kPlainDatabaseName, kDatabaseName);
}

}  // namespace packdata
