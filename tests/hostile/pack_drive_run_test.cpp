// The zarneview program on the pack drive: packs as directories and archives, names held
// by links, every way out leaving no private layer and the pack as it was (signals and a
// killed run included), the assign mode's commit (a signal in its middle included) and
// refusals, a compression bomb, and the layer's place: a shared parent without the sticky
// bit passed over, none safe, and a live layer that a start in another PID namespace
// leaves alone.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/archive_pack.hpp"
#include "platform/private_layer.hpp"
#include "platform/program_end.hpp"
#include "tests/hostile/hostile_support.hpp"
#include "tests/support/archive_fixture.hpp"
#include "tests/support/directory_state.hpp"
#include "tests/support/layers.hpp"
#include "tests/support/run_binary.hpp"
#include "tests/support/slowed_child.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/viewer/viewer_fixture.hpp"

namespace hostile_test {
namespace {

namespace fs = std::filesystem;
using archive_fixture::Item;
using viewer_test::FixturePack;
using viewer_test::kListFileHostName;

// The list window's keys (rows 6..18, columns 4..15) that are not blank.
std::set<std::string> Listed(std::string_view dumps) {
  std::set<std::string> keys;
  const auto screens = viewer_test::ParseDumps(dumps);
  if (screens.empty()) return keys;
  for (int y = 6; y <= 18; ++y) {
    const std::string key = screens.front().Text(4, y, 12);
    if (key.find_first_not_of(' ') != std::string::npos) keys.insert(key);
  }
  return keys;
}

void MakePack(const FixturePack& pack) {
  pack.AddFile("ART.ZAR", "art\r\n");
  pack.AddFile("Long Named Picture.zar", "long\r\n");
  pack.SetDatabase({{"ART     .ZAR", "someone", "a description"}});
  pack.SetNews("news");
}

class PackRun : public ::testing::Test {
 protected:
  ChildRun Run(const fs::path& dir, std::string_view keys, std::vector<std::string> args) {
    return RunViewerBinary(dir, keys,
                           {.file_size_bytes = std::nullopt,
                            .unprivileged = false,
                            .args = std::move(args),
                            .layer_parent = layers_.Str()});
  }
  bool NoLayer() const { return test_support::LayersUnder(layers_.Path()).empty(); }

  test_support::TempDir layers_{"zarne-layers"};
};

TEST_F(PackRun, ArchivesShowWhatTheSameDirectoryShows) {
  FixturePack pack;
  MakePack(pack);
  const test_support::TempDir archives("zarne-archives");
  std::vector<Item> with_folder = {Item("MYPACK", "", AE_IFDIR)};
  std::vector<Item> flat;
  std::vector<Item> lha;
  // Archived in the byte order of the names, the order the drive lists the directory in.
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(pack.Dir())) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    const std::string name = file.filename().string();
    with_folder.emplace_back("MYPACK/" + name, bytes);
    flat.emplace_back(name, bytes);
    lha.emplace_back(name, bytes);
  }
  archive_fixture::Write(archives.File("folder.zip"), with_folder);
  archive_fixture::Write(archives.File("flat.7z"), flat, "7zip");
  archive_fixture::WriteLha(archives.File("pack.lzh"), lha);
  const auto before = test_support::DirectoryState(archives.Path());

  const ChildRun directory = Run(pack.Dir(), "snap esc", {"--pack", pack.Dir().string()});
  ASSERT_EQ(directory.exit_code, 0) << directory.error;
  EXPECT_EQ(Listed(directory.dumps), (std::set<std::string>{"ART     .ZAR", "LONGNA~1.ZAR"}));
  for (const std::string name : {"folder.zip", "flat.7z", "pack.lzh"}) {
    SCOPED_TRACE(name);
    const ChildRun run = Run(archives.Path(), "snap esc", {"--pack", name});
    EXPECT_EQ(run.exit_code, 0) << run.error;
    EXPECT_EQ(run.dumps, directory.dumps);
  }
  EXPECT_EQ(test_support::DirectoryState(archives.Path()), before);
  EXPECT_TRUE(NoLayer());
}

// Every temporary name of the viewer and the assign mode held by a hard link to the
// database or to a file outside, or by a symbolic link outside: nothing they lead to
// changes, and the viewer runs as usual.
TEST_F(PackRun, LinksNamedLikeTemporaryFilesChangeNothing) {
  const test_support::TempDir outside("zarne-outside");
  outside.Put("victim.txt", "precious");
  const std::vector<std::string> names = {"ZARNE.TMP", "ZARNE2.TMP", kListFileHostName,
                                          "ZARNEDB.TMP", "ZARNEDB.NEW"};
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    FixturePack pack;
    MakePack(pack);
    for (const std::string& name : names) {
      if (kind == 0) fs::create_hard_link(pack.Dir() / "ZARNE.DAT", pack.Dir() / name);
      if (kind == 1) fs::create_hard_link(outside / "victim.txt", pack.Dir() / name);
      if (kind == 2) fs::create_symlink(outside / "victim.txt", pack.Dir() / name);
    }
    const auto pack_before = test_support::DirectoryState(pack.Dir());
    auto uncounted_before = test_support::DirectoryState(pack.Dir(), false);
    const auto outside_before = test_support::DirectoryState(outside.Path());
    const ChildRun viewer = Run(pack.Dir(), "snap esc", {});
    EXPECT_EQ(viewer.exit_code, 0) << viewer.error;
    EXPECT_TRUE(Listed(viewer.dumps).count("ART     .ZAR"));
    EXPECT_EQ(test_support::DirectoryState(pack.Dir()), pack_before);
    // The assign mode's commit gives the database's name a new file and leaves every
    // other name as it was (the old database's other names count one link less).
    const ChildRun assign = Run(pack.Dir(), "enter enter enter enter", {"/ASSIGN"});
    EXPECT_EQ(assign.exit_code, 0) << assign.error;
    auto uncounted_after = test_support::DirectoryState(pack.Dir(), false);
    EXPECT_NE(uncounted_after["ZARNE.DAT"], uncounted_before["ZARNE.DAT"]);
    uncounted_after.erase("ZARNE.DAT");
    uncounted_before.erase("ZARNE.DAT");
    EXPECT_EQ(uncounted_after, uncounted_before);
    EXPECT_EQ(test_support::DirectoryState(outside.Path()), outside_before);
  }
  EXPECT_TRUE(NoLayer());
}

// The ends of a run inside the program: each leaves the pack as it was and no layer.
TEST_F(PackRun, EveryEndLeavesThePackAndNoLayer) {
  struct Case {
    std::string what;
    std::string keys;
    int exit_code;
    bool drop_database = false;
  };
  const std::vector<Case> cases = {
      {"normal end", "esc", platform::kExitNormal},
      {"ctrl-break", "ctrl-break", platform::kExitCtrlBreak},
      {"run-time error", "enter", platform::kExitRunTimeError},
      {"stop", "esc", 1, true},
      {"end of script", "", platform::kExitScriptEnded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixturePack pack;
    pack.AddFile("ART.ZAR", "art\r\n");
    pack.SetDatabase({{"ART     .ZAR", "someone", "a description"}});
    pack.SetNews("news");
    if (c.drop_database) fs::remove(pack.Dir() / "ZARNE.DAT");
    if (c.exit_code == platform::kExitRunTimeError) {
      fs::remove(pack.Dir() / "ART.ZAR");
      fs::create_directory(pack.Dir() / "ART.ZAR");
    }
    const auto before = test_support::DirectoryState(pack.Dir());
    const ChildRun run = Run(pack.Dir(), c.keys, {});
    EXPECT_EQ(run.exit_code, c.exit_code) << run.error;
    EXPECT_EQ(test_support::DirectoryState(pack.Dir()), before);
    EXPECT_TRUE(NoLayer());
  }
}

// The assign mode's temporary files (the plain records, the encrypted result) meet a
// full disk: a run-time error, the pack as it was, nothing left anywhere.
TEST_F(PackRun, AssignModeOnAFullDiskLeavesNothing) {
  FixturePack pack;
  MakePack(pack);
  const auto before = test_support::DirectoryState(pack.Dir());
  const ChildRun run = RunViewerBinary(pack.Dir(), "enter enter enter enter",
                                       {.file_size_bytes = 200,
                                        .unprivileged = false,
                                        .args = {"/ASSIGN"},
                                        .layer_parent = layers_.Str()});
  EXPECT_EQ(run.exit_code, platform::kExitRunTimeError) << run.error;
  EXPECT_TRUE(ScreenHolds(LastScreen(run.dumps), "Run-time error 101")) << run.dumps;
  EXPECT_EQ(test_support::DirectoryState(pack.Dir()), before);
  EXPECT_TRUE(NoLayer());
}

TEST_F(PackRun, MissingDatabaseAddsOneLineOnHowToMakeAPack) {
  // A news file, so that the pack is a viewer pack and not art as found.
  const test_support::TempDir empty("zarne-empty");
  empty.Put("ZARNE.TRN", "");
  const ChildRun run = Run(empty.Path(), "esc", {"--pack", empty.Str()});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(LastScreen(run.dumps).Row(1).find("ZARNE.DAT not found!"), std::string::npos);
  EXPECT_EQ(run.error, "zarneview: '" + empty.Str() +
                           "' holds no ZARNE.DAT: make one with "
                           "'zarnepack build " +
                           empty.Str() +
                           " SOURCE.tsv', or draw a single file with 'zarneview --show FILE'\n");
}

TEST_F(PackRun, AssignModeCommitsWithTheOldModeAndRefusesArchives) {
  FixturePack pack;
  MakePack(pack);
  fs::permissions(pack.Dir() / "ZARNE.DAT", fs::perms(0600));
  const std::string old_database = pack.ReadFile("ZARNE.DAT");
  const ChildRun broken = Run(pack.Dir(), "ctrl-break", {"/ASSIGN"});
  EXPECT_EQ(broken.exit_code, platform::kExitCtrlBreak);
  EXPECT_EQ(pack.ReadFile("ZARNE.DAT"), old_database);
  const auto names = NamesIn(pack.Dir());
  const ChildRun done = Run(pack.Dir(), "enter enter enter enter", {"/ASSIGN"});
  EXPECT_EQ(done.exit_code, 0) << done.error;
  EXPECT_NE(pack.ReadFile("ZARNE.DAT"), old_database);
  EXPECT_EQ(fs::status(pack.Dir() / "ZARNE.DAT").permissions(), fs::perms(0600));
  EXPECT_EQ(NamesIn(pack.Dir()), names);

  const test_support::TempDir archives("zarne-archives");
  archive_fixture::Write(archives.File("pack.zip"), {Item("ZARNE.DAT", old_database)});
  const ChildRun refused = Run(archives.Path(), "enter", {"--pack", "pack.zip", "/ASSIGN"});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_NE(refused.error.find("archive"), std::string::npos) << refused.error;
  EXPECT_TRUE(NoLayer());
}

TEST_F(PackRun, BadArchivesAndBombsEndWithAMessageAndCodeTwo) {
  const test_support::TempDir archives("zarne-archives");
  archives.Put("text.zip", "no archive at all\n");
  archive_fixture::Write(archives.File("secret.zip"), {Item("ZARNE.DAT", "x")}, "zip", "", "pw");
  // A database of zeros past the limit of an entry, deflated to a few hundred KiB.
  {
    archive* out = archive_write_new();
    archive_write_set_format_zip(out);
    archive_write_open_filename(out, archives.File("bomb.zip").c_str());
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, "ZARNE.DAT");
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_write_header(out, entry);
    const std::string zeros(1 << 20, '\0');
    for (int i = 0; i < 257; ++i) archive_write_data(out, zeros.data(), zeros.size());
    archive_entry_free(entry);
    archive_write_close(out);
    archive_write_free(out);
  }
  // Small files holding more zeros than a run may decompress, ahead of the database: all
  // of them in the listing, or three quarters, and as much again to get to the database.
  const std::uint64_t budget = platform::ArchivePack::kWorkBudget;
  archive_fixture::WriteZerosFirst(archives.File("listed.tar.zst"), "zstd", budget + kMiB,
                                   {Item("ZARNE.DAT", "x")});
  archive_fixture::WriteZerosFirst(archives.File("read.tar.zst"), "zstd", budget / 4 * 3,
                                   {Item("ZARNE.DAT", "x")});
  const std::string spent = "more than the " + std::to_string(budget / kMiB) + " MiB a run";
  const auto before = test_support::DirectoryState(archives.Path());
  for (const std::string name :
       {"missing.zip", "text.zip", "secret.zip", "bomb.zip", "listed.tar.zst", "read.tar.zst"}) {
    SCOPED_TRACE(name);
    const ChildRun run = Run(archives.Path(), "esc", {"--pack", name});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.error.find(name), std::string::npos) << run.error;
    if (name.ends_with(".tar.zst")) {
      EXPECT_NE(run.error.find(spent), std::string::npos) << run.error;
    }
    EXPECT_LT(run.peak_rss_kib, 64 * 1024) << "peak memory";
  }
  EXPECT_EQ(test_support::DirectoryState(archives.Path()), before);
  EXPECT_TRUE(NoLayer());
}

// The terminal host in a pseudo-terminal, ended by a signal once its layer is there.
class SignalledRun {
 public:
  SignalledRun(const fs::path& pack, const fs::path& layers, std::vector<std::string> args) {
    pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      ::setenv("TERM", "xterm-256color", 1);
      ::unsetenv("XDG_RUNTIME_DIR");
      ::setenv("TMPDIR", layers.c_str(), 1);
      std::vector<std::string> words = {ZARNE_BINARY, "--pack", pack.string()};
      words.insert(words.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (std::string& word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      ::execv(ZARNE_BINARY, argv.data());
      ::_exit(127);
    }
  }
  ~SignalledRun() {
    if (master_ >= 0) ::close(master_);
  }
  // Reads the terminal until `done` holds or a few seconds passed.
  template <class Done>
  bool Drain(Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      if (done()) return true;
      pollfd in{master_, POLLIN, 0};
      if (::poll(&in, 1, 20) > 0) {
        char buffer[4096];
        const ssize_t got = ::read(master_, buffer, sizeof buffer);
        if (got > 0) {
          output_.append(buffer, static_cast<std::size_t>(got));
        } else {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      }
    }
    return done();
  }
  // What the program wrote to the terminal so far (as far as Drain read it).
  const std::string& Output() const { return output_; }
  void Type(std::string_view keys) {
    [[maybe_unused]] const auto n = ::write(master_, keys.data(), keys.size());
  }
  // The wait status once the program ended, or -1.
  int End() {
    int status = -1;
    Drain([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; });
    return status;
  }
  pid_t Pid() const { return pid_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::string output_;
};

TEST_F(PackRun, SignalsRemoveTheLayerAndAKilledRunsLayerGoesAtTheNextStart) {
  FixturePack pack;
  MakePack(pack);
  const auto before = test_support::DirectoryState(pack.Dir());
  for (const int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGUSR1, SIGKILL}) {
    SCOPED_TRACE(signal_number);
    SignalledRun run(pack.Dir(), layers_.Path(), {});
    ASSERT_TRUE(run.Drain([&] { return !NoLayer(); })) << "no layer was made";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // into the browser
    ::kill(run.Pid(), signal_number);
    const int status = run.End();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal_number);
    if (signal_number == SIGKILL) {
      EXPECT_FALSE(NoLayer());
      const ChildRun next = Run(pack.Dir(), "esc", {});
      EXPECT_EQ(next.exit_code, 0) << next.error;
    }
    EXPECT_TRUE(NoLayer());
    EXPECT_EQ(test_support::DirectoryState(pack.Dir()), before);
  }
  // Ctrl-Break in the assign mode, typed at the terminal.
  SignalledRun assign(pack.Dir(), layers_.Path(), {"/ASSIGN"});
  ASSERT_TRUE(assign.Drain([&] { return !NoLayer(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  assign.Type("\x03");
  const int status = assign.End();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), platform::kExitCtrlBreak);
  EXPECT_TRUE(NoLayer());
  EXPECT_EQ(test_support::DirectoryState(pack.Dir()), before);
}

// The exit code of a shell command, -1 when it did not exit.
int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// zarneview --headless in `pack` with the layer's parent `tmpdir`, after `prefix` (a
// command that runs it in other namespaces); its standard error in `error`.
std::string HeadlessCommand(const std::string& prefix, const fs::path& pack,
                            const std::string& tmpdir, const fs::path& error) {
  using test_support::ShellQuote;
  return "cd " + ShellQuote(pack.string()) +
         " && env -u XDG_RUNTIME_DIR TMPDIR=" + ShellQuote(tmpdir) + " " + prefix + " " +
         ShellQuote(ZARNE_BINARY) + " --headless --keys esc >/dev/null 2>" +
         ShellQuote(error.string()) + " </dev/null";
}

// The first of the `unshare` commands given that works here, or "".
std::string WorkingUnshare(const std::vector<std::string>& commands) {
  for (const std::string& command : commands) {
    if (Shell(command + " true >/dev/null 2>&1") == 0) return command;
  }
  return {};
}

// A $TMPDIR that others may write and that has no sticky bit is passed over with a note,
// and the layer goes to the sticky /tmp. Someone renaming whatever appears in the shared
// directory to a place of his own, and putting a link to his directory in its stead,
// receives nothing: the run makes nothing there.
TEST_F(PackRun, ASharedParentWithoutTheStickyBitIsPassedOver) {
  struct stat tmp {};
  if (::stat("/tmp", &tmp) != 0 || (tmp.st_mode & S_ISVTX) == 0) {
    GTEST_SKIP() << "/tmp has no sticky bit here";
  }
  FixturePack pack;
  MakePack(pack);
  const test_support::TempDir shared("zarne-shared");
  fs::permissions(shared.Path(), fs::perms(0777));
  const test_support::TempDir other("zarne-other");
  fs::create_directory(other / "inbox");
  // The renamer: a process of its own, so that the run's fork meets no thread.
  const pid_t renamer = ::fork();
  if (renamer == 0) {
    for (int taken = 0;;) {
      std::error_code ignored;
      for (const auto& entry : fs::directory_iterator(shared.Path(), ignored)) {
        if (entry.is_symlink(ignored)) continue;
        fs::rename(entry.path(), other / ("taken-" + std::to_string(taken++)), ignored);
        fs::create_directory_symlink(other / "inbox", entry.path(), ignored);
      }
    }
  }
  ASSERT_GT(renamer, 0);
  const ChildRun run = RunViewerBinary(pack.Dir(), "snap esc",
                                       {.file_size_bytes = std::nullopt,
                                        .unprivileged = false,
                                        .args = {},
                                        .layer_parent = shared.Str()});
  ::kill(renamer, SIGKILL);
  ::waitpid(renamer, nullptr, 0);
  EXPECT_EQ(run.exit_code, 0) << run.error;
  EXPECT_EQ(run.error, "zarneview: TMPDIR ('" + shared.Str() +
                           "') is writable by others and has no sticky bit: the private layer "
                           "is not made there\n");
  EXPECT_TRUE(Listed(run.dumps).count("ART     .ZAR"));
  EXPECT_TRUE(NamesIn(shared.Path()).empty());
  EXPECT_EQ(NamesIn(other.Path()), std::vector<std::string>{"inbox"});
  EXPECT_TRUE(fs::is_empty(other / "inbox"));
}

// With no safe place at all (the runtime directory unset, $TMPDIR and /tmp open to all
// without the sticky bit), the run ends before the program with exit code 2 and a
// message naming both variables, and makes nothing anywhere.
TEST_F(PackRun, NoSafePlaceForTheLayerEndsWithCodeTwo) {
  const std::string unshare =
      WorkingUnshare({"unshare --mount", "unshare --map-root-user --mount"});
  if (unshare.empty()) GTEST_SKIP() << "no mount namespace here (unshare --mount fails)";
  FixturePack pack;
  MakePack(pack);
  const test_support::TempDir open("zarne-open");
  fs::permissions(open.Path(), fs::perms(0777));
  const test_support::TempDir scratch("zarne-scratch");
  // In a mount namespace of its own, the open directory is /tmp. The program is opened
  // before the mount and run from that descriptor, as a build under /tmp is hidden then.
  const std::string command = HeadlessCommand(unshare +
                                                  " sh -c 'exec 3<\"$1\"; shift; mount --bind "
                                                  "\"$0\" /tmp && exec /proc/self/fd/3 \"$@\"' " +
                                                  test_support::ShellQuote(open.Str()),
                                              pack.Dir(), "/tmp", scratch / "err");
  EXPECT_EQ(Shell(command), 2);
  const std::string error = scratch.Get("err");
  EXPECT_EQ(error.rfind("zarneview: no safe directory for the private layer (", 0), 0u) << error;
  EXPECT_NE(error.find("XDG_RUNTIME_DIR is not set"), std::string::npos) << error;
  EXPECT_NE(error.find("TMPDIR ('/tmp') is writable by others and has no sticky bit"),
            std::string::npos)
      << error;
  EXPECT_TRUE(fs::is_empty(open.Path()));
}

// A start in another PID namespace that shares the parent leaves a live layer alone: the
// lock its run holds tells it is live, not a process id, which there means another
// process or none.
TEST_F(PackRun, ALiveLayerSurvivesAStartInAnotherPidNamespace) {
  // The same user on both sides: root, or a user namespace mapping the user to itself.
  const std::string unshare =
      WorkingUnshare({"unshare --pid --fork --mount-proc",
                      "unshare --user --map-current-user --pid --fork --mount-proc"});
  if (unshare.empty()) GTEST_SKIP() << "no PID namespace here (unshare --pid fails)";
  FixturePack pack;
  MakePack(pack);
  ::unsetenv("XDG_RUNTIME_DIR");
  ::setenv("TMPDIR", layers_.Str().c_str(), 1);
  auto live = std::make_unique<platform::PrivateLayer>();
  ::unsetenv("TMPDIR");
  std::ofstream(live->Path() + "/ZARNE.TMP") << "plain";
  const test_support::TempDir scratch("zarne-scratch");
  const std::string command = HeadlessCommand(unshare, pack.Dir(), layers_.Str(), scratch / "err");
  EXPECT_EQ(Shell(command), 0) << scratch.Get("err");
  std::ifstream kept(live->Path() + "/ZARNE.TMP");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "plain");
  EXPECT_EQ(test_support::LayersUnder(layers_.Path()).size(), 1u);
  live.reset();
  EXPECT_TRUE(NoLayer());
}

// A Ctrl-C typed while the program reads an archive out ends the run as a Ctrl-Break does,
// before the work spends the budget, which would end it with code 2: in a tar.bz2 whose
// first entry is 1.5 GiB of zeros, the listing and each read-out pass over that entry, so
// the second read-out would spend it. The terminal is given back, the layer goes and the
// pack stays as it was.
TEST_F(PackRun, CtrlCDuringArchiveWorkEndsAsCtrlBreakDoes) {
  FixturePack pack;
  MakePack(pack);
  std::vector<Item> files;
  for (const auto& entry : fs::directory_iterator(pack.Dir())) {
    std::ifstream in(entry.path(), std::ios::binary);
    files.emplace_back(entry.path().filename().string(),
                       std::string(std::istreambuf_iterator<char>(in), {}));
  }
  const test_support::TempDir archives("zarne-archives");
  archive_fixture::WriteZerosFirst(archives.File("zeros.tar.bz2"), "bzip2", 1536 * kMiB, files);
  const auto before = test_support::DirectoryState(archives.Path());

  SignalledRun run(archives.File("zeros.tar.bz2"), layers_.Path(), {"--display", "cells"});
  constexpr std::string_view kTaken = "\x1b[?1049h";
  ASSERT_TRUE(run.Drain([&] { return run.Output().find(kTaken) != std::string::npos; }))
      << "the terminal was never taken";
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // into the first read-out
  run.Type("\x03");
  const int status = run.End();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), platform::kExitCtrlBreak);
  EXPECT_NE(run.Output().find("\x1b[?1049l", run.Output().find(kTaken)), std::string::npos)
      << "the terminal was not given back";
  EXPECT_TRUE(NoLayer());
  EXPECT_EQ(test_support::DirectoryState(archives.Path()), before);
}

// A signal while the assign mode's commit syncs its new file (held there by the slow-calls
// shim): the handled ones leave the pack as it was and no layer; a SIGKILL leaves the new
// file and the layer, and the next commit removes the new file and puts its own in place.
TEST_F(PackRun, ASignalDuringTheCommitLeavesNoNewFile) {
  struct Case {
    int signal_number;
    bool leaves_files;
  };
  const std::vector<Case> cases = {
      {SIGTERM, false}, {SIGINT, false}, {SIGHUP, false}, {SIGKILL, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal_number);
    FixturePack pack;
    MakePack(pack);
    const auto before = test_support::DirectoryState(pack.Dir());
    const auto names = NamesIn(pack.Dir());
    test_support::SlowedChild run(
        {ZARNE_BINARY, "--headless", "--keys", "enter enter enter enter", "/ASSIGN"}, pack.Dir(),
        ".ZARNE.DAT.*.new", layers_.Path());
    const std::string held = run.HeldAt();
    ASSERT_FALSE(held.empty()) << "the commit was not reached: " << run.Output();
    const std::string new_file = fs::path(held).filename().string();
    EXPECT_TRUE(fs::exists(pack.Dir() / new_file)) << held;
    const int status = run.Signal(c.signal_number);
    ASSERT_TRUE(WIFSIGNALED(status)) << status << " " << run.Output();
    EXPECT_EQ(WTERMSIG(status), c.signal_number);
    if (!c.leaves_files) {
      EXPECT_EQ(NamesIn(pack.Dir()), names);
      EXPECT_TRUE(test_support::DirectoryState(pack.Dir()) == before) << "the pack changed";
      EXPECT_TRUE(NoLayer());
      continue;
    }
    EXPECT_TRUE(fs::exists(pack.Dir() / new_file));
    EXPECT_FALSE(NoLayer());
    const ChildRun next = Run(pack.Dir(), "enter enter enter enter", {"/ASSIGN"});
    EXPECT_EQ(next.exit_code, 0) << next.error;
    EXPECT_EQ(NamesIn(pack.Dir()), names) << "the killed commit's new file is gone";
    auto after = test_support::DirectoryState(pack.Dir());
    EXPECT_NE(after["ZARNE.DAT"], before.at("ZARNE.DAT"));
    after.erase("ZARNE.DAT");
    auto unchanged = before;
    unchanged.erase("ZARNE.DAT");
    EXPECT_TRUE(after == unchanged) << "a file other than the database changed";
    EXPECT_TRUE(NoLayer());
  }
}

}  // namespace
}  // namespace hostile_test
