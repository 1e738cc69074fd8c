#include "bench/bench_support.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "packdata/crypt_file.hpp"
#include "packdata/file_key.hpp"
#include "packdata/group_table.hpp"
#include "packdata/info_record.hpp"
#include "platform/pc.hpp"

namespace bench {

void QuietHost::SleepUntil(std::uint64_t deadline_micros) {
  now_micros_ = std::max(now_micros_, deadline_micros);
}

void QuietHost::WaitForKeys(platform::Keyboard& /*keyboard*/, std::uint64_t deadline_micros) {
  if (deadline_micros == platform::kForever) {
    throw std::runtime_error("the benchmark's machine waited for a key");
  }
  now_micros_ = std::max(now_micros_, deadline_micros);
}

namespace {

std::filesystem::path ScratchParent() {
  const char* base = getenv("ZARNE_BENCH_DIR");
  return base != nullptr ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
}

}  // namespace

ScratchDir::ScratchDir() : dir_("zarne-bench", ScratchParent()) {}

namespace {

constexpr std::array<std::uint8_t, 12> kArtGlyphs = {0xDB, 0xDB, 0xDC, 0xDF, 0xB0, 0xB1,
                                                     0xB2, 0xDD, 0xDE, ' ',  ' ',  0xFE};

void Append(std::vector<std::uint8_t>& out, std::string_view text) {
  for (const char c : text) out.push_back(static_cast<std::uint8_t>(c));
}

// A colour change: a reset or bright with a foreground, or a foreground and a background.
void AppendColour(std::vector<std::uint8_t>& out, std::mt19937& rng) {
  const auto pick = static_cast<unsigned>(rng() % 4);
  const auto foreground = static_cast<unsigned>(rng() % 8);
  const auto background = static_cast<unsigned>(rng() % 8);
  std::array<char, 16> sgr{};
  if (pick < 2) {
    std::snprintf(sgr.data(), sgr.size(), "\x1B[%u;3%um", pick, foreground);
  } else {
    std::snprintf(sgr.data(), sgr.size(), "\x1B[3%u;4%um", foreground, background);
  }
  Append(out, sgr.data());
}

void AppendForward(std::vector<std::uint8_t>& out, int columns) {
  std::array<char, 16> move{};
  std::snprintf(move.data(), move.size(), "\x1B[%dC", columns);
  Append(out, move.data());
}

// One line of up to 79 columns, then CR LF.
void AppendLine(std::vector<std::uint8_t>& out, std::mt19937& rng) {
  int column = 0;
  while (column < 79) {
    const auto pick = static_cast<unsigned>(rng() % 10);
    if (pick < 1) {
      const int n = 1 + static_cast<int>(rng() % 8);
      AppendForward(out, n);
      column += n;
      continue;
    }
    if (pick < 6) AppendColour(out, rng);
    const int run = std::min(2 + static_cast<int>(rng() % 5), 79 - column);
    for (int i = 0; i < run; ++i) out.push_back(kArtGlyphs[rng() % kArtGlyphs.size()]);
    column += run;
  }
  Append(out, "\r\n");
  const auto extra = static_cast<unsigned>(rng() % 100);
  if (extra < 4) Append(out, "\x1B[s");
  else if (extra < 8) Append(out, "\x1B[u");
  else if (extra < 11) Append(out, "\x1B[2A");
  else if (extra < 13) Append(out, "\x1B[0m");
}

bool IsArtExtension(std::string extension) {
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return std::any_of(packdata::GroupTable.begin(), packdata::GroupTable.end(),
                     [&](const packdata::ArtGroup& group) {
                       return group.pattern.substr(1) == extension;  // "*.ZAR" -> ".ZAR"
                     });
}

std::int64_t StatusKiB(std::string_view field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field)) return std::stoll(line.substr(field.size()));
  }
  return -1;
}

// "F0000012.ZAR": the prefix, then `n` with leading zeros to eight characters in all.
std::string Numbered(std::string_view prefix, int n, std::string_view extension) {
  std::array<char, 16> digits{};
  std::snprintf(digits.data(), digits.size(), "%0*d", static_cast<int>(8 - prefix.size()), n);
  return std::string(prefix) + digits.data() + std::string(extension);
}

}  // namespace

std::vector<std::uint8_t> ArtStream(std::size_t size, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> out;
  out.reserve(size + 512);
  Append(out, "\x1B[0m\x1B[2J");
  while (out.size() < size) AppendLine(out, rng);
  out.resize(size);
  return out;
}

std::vector<std::filesystem::path> ArtFilesIn(const std::filesystem::path& directory) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    if (entry.is_regular_file() && IsArtExtension(entry.path().extension().string())) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::uint8_t> ArtBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  bytes.erase(std::find(bytes.begin(), bytes.end(), std::uint8_t{26}), bytes.end());
  return bytes;
}

void WriteFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

void WriteFile(const std::filesystem::path& file, const std::string& text) {
  WriteFile(file, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::vector<std::uint8_t> PlainDatabase(int count, const std::string& last_key) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(count) * packdata::kInfoRecordSize);
  for (int i = 0; i < count; ++i) {
    packdata::InfoRecord record;
    record.Key = i + 1 == count ? std::string_view(last_key)
                                : packdata::FileKeyOf(Numbered("F", i, ".ZAR")).View();
    record.Artist = "\x1B[1;31mA\x1B[0;31mrtist";
    record.Description = "A description of forty-odd characters, #" + std::to_string(i);
    const auto stored = record.Store();
    bytes.insert(bytes.end(), stored.begin(), stored.end());
  }
  return bytes;
}

std::string LongNews() {
  std::string news;
  for (int i = 0; i < 200; ++i) {
    news += "News line " + std::to_string(i) + ": fresh art from the pack, " +
            "read the info panel for who drew what.\r\n";
  }
  return news;
}

void WritePack(const std::string& directory, const PackOptions& options) {
  const std::filesystem::path dir(directory);
  if (options.copy_demo_pack) {
    for (const auto& file : ArtFilesIn(ZARNE_DEMO_PACK)) {
      std::filesystem::copy_file(file, dir / file.filename(),
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
  for (int i = 0; i < options.art_files; ++i) {
    WriteFile(dir / Numbered("ART", i, ".ZAR"),
              ArtStream(options.art_bytes, static_cast<std::uint32_t>(1000 + i)));
  }
  std::vector<std::uint8_t> records;
  for (int i = 0; i < options.records; ++i) {
    packdata::InfoRecord record;
    record.Key = packdata::FileKeyOf(Numbered("ART", i, ".ZAR"));
    record.Artist = "\x1B[1;35mThe \x1B[0;35mArtist";
    record.Description = "Generated piece number " + std::to_string(i);
    const auto stored = record.Store();
    records.insert(records.end(), stored.begin(), stored.end());
  }
  WriteFile(dir / "DB.PLN", records);
  WriteFile(dir / "NEWS.PLN", options.news);
  QuietHost host;
  platform::Pc pc(host, directory);
  packdata::EncryptFile(pc, "DB.PLN", "ZARNE.DAT");
  packdata::EncryptFile(pc, "NEWS.PLN", "ZARNE.TRN");
  std::filesystem::remove(dir / "DB.PLN");
  std::filesystem::remove(dir / "NEWS.PLN");
}

ChildRun RunChild(const std::string& binary, const std::string& directory,
                  const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(directory.c_str()) != 0) _exit(126);
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, STDOUT_FILENO);
    dup2(null_fd, STDERR_FILENO);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  ChildRun run;
  int status = 0;
  rusage usage{};
  if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
    run.wall_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.maxrss_kib = usage.ru_maxrss;
    const auto ms = [](const timeval& t) {
      return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    run.cpu_ms = ms(usage.ru_utime) + ms(usage.ru_stime);
  }
  return run;
}

std::int64_t ResidentKiB() { return StatusKiB("VmRSS:"); }
std::int64_t PeakResidentKiB() { return StatusKiB("VmHWM:"); }

void ResetPeak() {
  std::ofstream clear_refs("/proc/self/clear_refs");
  clear_refs << "5";
}

}  // namespace bench
