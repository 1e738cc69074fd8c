#include "tests/hostile/hostile_support.hpp"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>

#include "tests/support/temp_dir.hpp"

namespace hostile_test {
namespace {

constexpr std::size_t kWritePiece = 1 << 20;

void AppendRepeated(std::ofstream& out, std::string_view pattern, std::uint64_t total_bytes) {
  std::string piece;
  while (piece.size() < kWritePiece) piece += pattern;
  piece.resize(kWritePiece - kWritePiece % pattern.size());
  for (std::uint64_t left = total_bytes; left > 0;) {
    const std::uint64_t n = std::min<std::uint64_t>(left, piece.size());
    out.write(piece.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
}

[[noreturn]] void ChildFails(int code) { ::_exit(code); }

// The spawner's report of the viewer's exit code and peak memory goes to this descriptor.
constexpr int kReportFd = 3;
constexpr const char* kSpawnKeysVariable = "ZARNE_HOSTILE_SPAWN_KEYS";
constexpr const char* kSpawnViewerVariable = "ZARNE_HOSTILE_SPAWN_VIEWER";
constexpr const char* kSpawnArgsVariable = "ZARNE_HOSTILE_SPAWN_ARGS";  // split by \x1F

std::string ReadAll(int fd) {
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

// A child's peak memory counts what it shared with its parent at the fork, so the viewer
// is not forked from the test (which may be large) but from a freshly started copy of the
// test program: it runs the viewer in the current directory with the keys it was given,
// reports "EXIT_CODE PEAK_KIB" and ends, before any test runs.
int RunAsSpawner(const char* keys) {
  const char* viewer = std::getenv(kSpawnViewerVariable);
  if (viewer == nullptr) viewer = ZARNE_BINARY;
  std::vector<std::string> words = {viewer, "--headless", "--keys", keys};
  if (const char* more = std::getenv(kSpawnArgsVariable); more != nullptr && *more != 0) {
    std::string_view rest(more);
    for (;;) {
      const std::size_t cut = rest.find('\x1F');
      words.emplace_back(rest.substr(0, cut));
      if (cut == std::string_view::npos) break;
      rest.remove_prefix(cut + 1);
    }
  }
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(kReportFd);
    ::execv(viewer, argv.data());
    ::_exit(214);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0) return 215;
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) return 216;
  }
  const int exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const std::string report = std::to_string(exit_code) + " " + std::to_string(usage.ru_maxrss);
  return ::write(kReportFd, report.data(), report.size()) == static_cast<ssize_t>(report.size())
             ? 0
             : 217;
}

[[maybe_unused]] const bool kNotASpawner = [] {
  if (const char* keys = std::getenv(kSpawnKeysVariable)) ::_exit(RunAsSpawner(keys));
  return true;
}();

}  // namespace

bool FullSize() {
  const char* value = std::getenv("ZARNE_HOSTILE_FULL");
  return value != nullptr && std::string_view(value) == "1";
}

std::uint64_t BigFileBytes() { return FullSize() ? 256 * kMiB : 24 * kMiB; }

int ManyFileCount() { return FullSize() ? 100'000 : 5'000; }

void WriteRepeated(const std::filesystem::path& path, std::string_view pattern,
                   std::uint64_t total_bytes, std::string_view lead) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(lead.data(), static_cast<std::streamsize>(lead.size()));
  AppendRepeated(out, pattern, total_bytes);
  ASSERT_TRUE(out.good()) << path;
}

void WriteEncryptedRepeated(const std::filesystem::path& path, std::string_view plain_pattern,
                            std::uint64_t plain_bytes, std::string_view plain_tail) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const std::string header = viewer_test::EncryptedIdentity("");
  out.write(header.data(), static_cast<std::streamsize>(header.size()));
  AppendRepeated(out, plain_pattern, plain_bytes);
  out.write(plain_tail.data(), static_cast<std::streamsize>(plain_tail.size()));
  ASSERT_TRUE(out.good()) << path;
}

FileDigest DigestOf(const std::filesystem::path& path) {
  // FNV-1a over the bytes.
  FileDigest digest{0, 0xCBF29CE484222325ull};
  std::ifstream in(path, std::ios::binary);
  std::vector<char> piece(kWritePiece);
  while (in) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    for (std::size_t i = 0; i < got; ++i) {
      digest.hash = (digest.hash ^ static_cast<unsigned char>(piece[i])) * 0x100000001B3ull;
    }
    digest.size += got;
  }
  return digest;
}

std::vector<std::string> NamesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

ChildRun RunViewerBinary(const std::filesystem::path& dir, std::string_view keys,
                         const ChildLimits& limits) {
  ChildRun run;
  int out_pipe[2] = {-1, -1};
  int report_pipe[2] = {-1, -1};
  if (::pipe(out_pipe) != 0 || ::pipe(report_pipe) != 0) {
    ADD_FAILURE() << "no pipe";
    return run;
  }
  // Standard error goes to an unnamed file that the parent opened, so that a child
  // without root rights can write it.
  std::FILE* error_file = std::tmpfile();
  const std::string dir_text = dir.string();
  const std::string key_text(keys);
  std::string arg_text;
  for (const std::string& arg : limits.args) arg_text += (arg_text.empty() ? "" : "\x1F") + arg;
  // Copies of the programs that the user nobody may run wherever the build lies.
  const bool drop_root = limits.unprivileged && ::geteuid() == 0;
  std::optional<test_support::TempDir> copies;
  std::string spawner = "/proc/self/exe";
  std::string viewer = ZARNE_BINARY;
  if (drop_root) {
    namespace fs = std::filesystem;
    copies.emplace("zarne-programs");
    fs::permissions(copies->Path(), fs::perms(0755));
    fs::copy_file("/proc/self/exe", copies->Path() / "spawner");
    fs::copy_file(ZARNE_BINARY, copies->Path() / "zarneview");
    spawner = copies->File("spawner");
    viewer = copies->File("zarneview");
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out_pipe[1], STDOUT_FILENO);
    if (error_file != nullptr) ::dup2(::fileno(error_file), STDERR_FILENO);
    ::dup2(report_pipe[1], kReportFd);
    for (const int fd : {out_pipe[0], out_pipe[1], report_pipe[0], report_pipe[1]}) {
      if (fd != kReportFd) ::close(fd);
    }
    const int null_fd = ::open("/dev/null", O_RDONLY);
    if (null_fd >= 0) ::dup2(null_fd, STDIN_FILENO);
    if (limits.file_size_bytes) {
      std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
      const rlimit limit{*limits.file_size_bytes, *limits.file_size_bytes};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ChildFails(210);
    }
    if (drop_root) {
      const gid_t nobody_group = 65534;
      if (::setgroups(1, &nobody_group) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
        ChildFails(211);
      }
    }
    if (::chdir(dir_text.c_str()) != 0) ChildFails(212);
    // The spawner: this test program started anew, which runs the viewer as its child.
    ::setenv(kSpawnKeysVariable, key_text.c_str(), 1);
    ::setenv(kSpawnViewerVariable, viewer.c_str(), 1);
    ::setenv(kSpawnArgsVariable, arg_text.c_str(), 1);
    if (!limits.layer_parent.empty()) {
      ::unsetenv("XDG_RUNTIME_DIR");
      ::setenv("TMPDIR", limits.layer_parent.c_str(), 1);
    }
    ::execl(spawner.c_str(), "hostile-spawner", static_cast<char*>(nullptr));
    ChildFails(213);
  }
  ::close(out_pipe[1]);
  ::close(report_pipe[1]);
  if (pid < 0) {
    ::close(out_pipe[0]);
    ::close(report_pipe[0]);
    ADD_FAILURE() << "no child";
    return run;
  }
  run.dumps = ReadAll(out_pipe[0]);
  const std::string report = ReadAll(report_pipe[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (std::sscanf(report.c_str(), "%d %ld", &run.exit_code, &run.peak_rss_kib) != 2) {
    ADD_FAILURE() << "the spawner reported nothing (status " << status << ")";
  }
  if (error_file != nullptr) {
    std::rewind(error_file);
    for (int c = 0; (c = std::fgetc(error_file)) != EOF;) run.error.push_back(static_cast<char>(c));
    std::fclose(error_file);
  }
  return run;
}

void ReportFigures(std::string_view what, std::uint64_t bytes, const ChildRun& run) {
  std::cout << "[ figures  ] " << what << ": ";
  if (bytes > 0) std::cout << bytes / kMiB << " MiB, ";
  std::cout << run.seconds << " s, peak RSS " << run.peak_rss_kib / 1024 << " MiB" << std::endl;
}

bool ScreenHolds(const viewer_test::Screen& screen, std::string_view text) {
  for (int y = 1; y <= 25; ++y) {
    if (screen.Row(y).find(text) != std::string::npos) return true;
  }
  return false;
}

viewer_test::Screen LastScreen(std::string_view dumps) {
  std::vector<viewer_test::Screen> screens = viewer_test::ParseDumps(dumps);
  EXPECT_FALSE(screens.empty()) << "no dump";
  if (screens.empty()) return {};
  return screens.back();
}

}  // namespace hostile_test
