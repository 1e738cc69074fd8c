// The zarneview program on the pack drive: packs as directories and archives, names held
// by links, every way out leaving no private layer and the pack as it was (signals and a
// killed run included), the assign mode's commit (a signal in its middle included) and
// refusals, and a compression bomb.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/program_end.hpp"
#include "tests/hostile/hostile_support.hpp"
#include "tests/support/archive_fixture.hpp"
#include "tests/support/directory_state.hpp"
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
                           {.file_size_bytes = std::nullopt, .unprivileged = false,
                            .args = std::move(args), .layer_parent = layers_.Str()});
  }
  bool NoLayer() const { return NamesIn(layers_.Path()).empty(); }

  test_support::TempDir layers_{"zarne-layers"};
};

TEST_F(PackRun, ArchivesShowWhatTheSameDirectoryShows) {
  FixturePack pack;
  MakePack(pack);
  const test_support::TempDir archives("zarne-archives");
  std::vector<Item> with_folder = {Item("MYPACK", "", AE_IFDIR)};
  std::vector<Item> flat;
  std::vector<Item> lha;
  for (const auto& entry : fs::directory_iterator(pack.Dir())) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    const std::string name = entry.path().filename().string();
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
  const ChildRun run = RunViewerBinary(
      pack.Dir(), "enter enter enter enter",
      {.file_size_bytes = 200, .unprivileged = false, .args = {"/ASSIGN"},
       .layer_parent = layers_.Str()});
  EXPECT_EQ(run.exit_code, platform::kExitRunTimeError) << run.error;
  EXPECT_TRUE(ScreenHolds(LastScreen(run.dumps), "Run-time error 101")) << run.dumps;
  EXPECT_EQ(test_support::DirectoryState(pack.Dir()), before);
  EXPECT_TRUE(NoLayer());
}

TEST_F(PackRun, MissingDatabaseAddsOneLineOnHowToMakeAPack) {
  const test_support::TempDir empty("zarne-empty");
  const ChildRun run = Run(empty.Path(), "esc", {"--pack", empty.Str()});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(LastScreen(run.dumps).Row(1).find("ZARNE.DAT not found!"), std::string::npos);
  EXPECT_EQ(run.error, "zarneview: '" + empty.Str() + "' holds no ZARNE.DAT: make one with "
                       "'zarnepack build " + empty.Str() +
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
  const auto before = test_support::DirectoryState(archives.Path());
  for (const std::string name : {"missing.zip", "text.zip", "secret.zip", "bomb.zip"}) {
    SCOPED_TRACE(name);
    const ChildRun run = Run(archives.Path(), "esc", {"--pack", name});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.error.find(name), std::string::npos) << run.error;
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
        if (::read(master_, buffer, sizeof buffer) <= 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      }
    }
    return done();
  }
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
        {ZARNE_BINARY, "--headless", "--keys", "enter enter enter enter", "/ASSIGN"},
        pack.Dir(), ".ZARNE.DAT.*.new", layers_.Path());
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
