// Transcoding a 256 MiB encrypted file to its plain form (DecryptDataFiles, the 4096-byte
// block copy) beside `cp` of the same file on the same disk, with the memory the
// transcoding adds at its peak.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_support.hpp"
#include "packdata/crypt_file.hpp"
#include "platform/pc.hpp"

extern char** environ;

namespace {

constexpr std::size_t kFileBytes = 256u << 20;

struct EncryptedPack {
  bench::ScratchDir dir;
  bench::QuietHost host;
  std::unique_ptr<platform::Pc> pc;

  EncryptedPack() {
    std::vector<std::uint8_t> plain(kFileBytes);
    std::uint32_t x = 2463534242u;
    for (auto& byte : plain) {  // xorshift: every byte value, no pattern for the disk to see
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      byte = static_cast<std::uint8_t>(x);
    }
    bench::WriteFile(Path("PLAIN.BIN"), plain);
    bench::WriteFile(Path("NEWS.PLN"), bench::LongNews());
    pc = std::make_unique<platform::Pc>(host, dir.Path());
    packdata::EncryptFile(*pc, "PLAIN.BIN", "ZARNE.DAT");
    packdata::EncryptFile(*pc, "NEWS.PLN", "ZARNE.TRN");
    std::filesystem::remove(Path("PLAIN.BIN"));
  }
  std::string Path(std::string_view name) const { return dir.Path() + "/" + std::string(name); }
};

EncryptedPack& Pack() {
  static EncryptedPack pack;
  return pack;
}

void RemoveQuietly(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

void BM_Decrypt(benchmark::State& state) {
  EncryptedPack& pack = Pack();
  std::int64_t peak_growth_kib = 0;
  for (auto _ : state) {
    state.PauseTiming();
    RemoveQuietly(pack.Path("ZARNE.TMP"));
    RemoveQuietly(pack.Path("ZARNE2.TMP"));
    bench::ResetPeak();
    const std::int64_t before = bench::ResidentKiB();
    state.ResumeTiming();
    packdata::DecryptDataFiles(*pack.pc);
    state.PauseTiming();
    peak_growth_kib = std::max(peak_growth_kib, bench::PeakResidentKiB() - before);
    state.ResumeTiming();
  }
  if (std::filesystem::file_size(pack.Path("ZARNE.TMP")) != kFileBytes) {
    state.SkipWithError("the plain file has the wrong size");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
  state.counters["peak_growth_KiB"] = static_cast<double>(peak_growth_kib);
}

// The two halves of the transcoding apart: the 4096-byte block copy through CryptFile
// with no substitution, and the substitution alone on blocks in memory.
void BM_BlockCopyOnly(benchmark::State& state) {
  EncryptedPack& pack = Pack();
  packdata::CryptBlock buffer{};
  for (auto _ : state) {
    state.PauseTiming();
    RemoveQuietly(pack.Path("COPY.BIN"));
    state.ResumeTiming();
    packdata::CryptFile source(*pack.pc);
    packdata::CryptFile target(*pack.pc);
    source.Open("ZARNE.DAT", packdata::CryptOpen::kRead);
    target.Open("COPY.BIN", packdata::CryptOpen::kCreate);
    std::uint16_t count = 0;
    do {
      count = source.ReadBlock(buffer);
      target.WriteBlock(buffer, count);
    } while (count == packdata::kBlockSize);
    source.Close();
    target.Close();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}

void BM_TranslateOnly(benchmark::State& state) {
  EncryptedPack& pack = Pack();
  packdata::CryptFile cipher(*pack.pc);
  cipher.Open("ZARNE.DAT", packdata::CryptOpen::kRead);
  cipher.PrepareTable(packdata::CryptTable::kLoad);
  cipher.Close();
  std::vector<packdata::CryptBlock> blocks(64);  // 256 KiB: the cache's, not the disk's
  for (std::size_t i = 0; i < blocks.size(); ++i) blocks[i].fill(static_cast<std::uint8_t>(i));
  const std::size_t rounds = kFileBytes / (blocks.size() * packdata::kBlockSize);
  for (auto _ : state) {
    for (std::size_t r = 0; r < rounds; ++r) {
      for (auto& block : blocks)
        cipher.Translate(block, static_cast<std::int16_t>(packdata::kBlockSize));
    }
    benchmark::DoNotOptimize(blocks.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}

void BM_Cp(benchmark::State& state) {
  EncryptedPack& pack = Pack();
  const std::string source = pack.Path("ZARNE.DAT");
  const std::string target = pack.Path("COPY.BIN");
  for (auto _ : state) {
    state.PauseTiming();
    RemoveQuietly(target);
    state.ResumeTiming();
    std::vector<char*> argv = {const_cast<char*>("cp"), const_cast<char*>(source.c_str()),
                               const_cast<char*>(target.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("cannot start cp");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("cp failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}

}  // namespace

BENCHMARK(BM_Decrypt)
    ->Name("transcode/decrypt_256MiB")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BlockCopyOnly)
    ->Name("transcode/block_copy_only_256MiB")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_TranslateOnly)
    ->Name("transcode/translate_only_256MiB")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Cp)->Name("transcode/cp_256MiB")->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
