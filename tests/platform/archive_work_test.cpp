// The archive reader's work: what passing over an entry costs in each kind of archive, the
// work budget that bounds a run, and the break check that ends a pass between two steps;
// and the pack drive ending the program when the budget is spent.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/archive_pack.hpp"
#include "platform/break_check.hpp"
#include "platform/dos_directory.hpp"
#include "platform/dos_file.hpp"
#include "platform/pack_drive.hpp"
#include "platform/private_layer.hpp"
#include "platform/program_end.hpp"
#include "tests/support/archive_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using archive_fixture::Item;
using platform::ArchiveEntry;
using platform::ArchivePack;

constexpr std::uint64_t kMiB = 1u << 20;

const ArchiveEntry& EntryNamed(const ArchivePack& pack, const std::string& name) {
  for (const ArchiveEntry& entry : pack.Entries()) {
    if (entry.name == name) return entry;
  }
  throw std::runtime_error("no entry " + name);
}

// The exit code of the ProgramEnd that `action` throws, or -1 when it throws none.
template <class Action>
int EndOf(Action&& action) {
  try {
    action();
  } catch (const platform::ProgramEnd& end) {
    return end.exit_code;
  }
  return -1;
}

class ArchiveWork : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", layers_.Str().c_str(), 1);
  }
  void TearDown() override { ::unsetenv("TMPDIR"); }

  // Extracts `name` into a scratch file and returns its bytes.
  std::string Extract(const ArchivePack& pack, const std::string& name) {
    const std::string path = dir_.File("out");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    try {
      pack.Extract(EntryNamed(pack, name), fd, 1ull << 40);
    } catch (...) {
      ::close(fd);
      throw;
    }
    ::close(fd);
    return dir_.Get("out");
  }

  test_support::TempDir dir_{"zarne-work"};
  test_support::TempDir layers_{"zarne-layers"};
};

// An entry passed over costs its decompression where the format must decompress to get
// past it, and nothing where it seeks; an entry read out costs its bytes everywhere.
TEST_F(ArchiveWork, PassingOverAnEntryCountsWhereItDecompressesAndNothingWhereItSeeks) {
  struct Case {
    std::string file;
    std::string format;
    std::string filter;
    bool passing_over_counts;
  };
  const std::vector<Case> cases = {
      {"pack.tar.gz", "ustar", "gzip", true},  {"pack.tar.bz2", "ustar", "bzip2", true},
      {"pack.tar.zst", "ustar", "zstd", true}, {"pack.tar.xz", "pax", "xz", true},
      {"pack.7z", "7zip", "", true},           {"pack.zip", "zip", "", false},
      {"pack.tar", "ustar", "", false},        {"pack.cpio", "cpio", "", false},
  };
  constexpr std::uint64_t kBig = 8 * kMiB;
  const std::vector<Item> items = {Item("BIG.BIN", std::string(kBig, '\0')),
                                   Item("LATE.TXT", "late")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    archive_fixture::Write(dir_.File(c.file), items, c.format, c.filter);
    const ArchivePack pack(dir_.File(c.file));
    const std::uint64_t listed = pack.WorkDone();
    EXPECT_EQ(Extract(pack, "LATE.TXT"), "late");
    const std::uint64_t late = pack.WorkDone() - listed;
    if (c.passing_over_counts) {
      EXPECT_GE(listed, kBig);
      EXPECT_GE(late, kBig);
    } else {
      EXPECT_LT(listed, 64 * 1024);
      EXPECT_LT(late, 64 * 1024);
    }
    const std::uint64_t before_big = pack.WorkDone();
    EXPECT_EQ(Extract(pack, "BIG.BIN").size(), kBig);
    EXPECT_GE(pack.WorkDone() - before_big, kBig);
  }
}

TEST_F(ArchiveWork, TheBudgetEndsTheListingOrAReadOutAndStaysSpent) {
  const std::vector<Item> items = {Item("BIG.BIN", std::string(8 * kMiB, '\0')),
                                   Item("LATE.TXT", "late")};
  archive_fixture::Write(dir_.File("pack.tar.gz"), items, "ustar", "gzip");
  archive_fixture::Write(dir_.File("pack.zip"), items, "zip");

  EXPECT_THROW(ArchivePack(dir_.File("pack.tar.gz"), 4 * kMiB), platform::ArchiveWorkSpent);
  const ArchivePack listed(dir_.File("pack.tar.gz"), 12 * kMiB);
  try {
    Extract(listed, "LATE.TXT");
    ADD_FAILURE() << "read out past the budget";
  } catch (const platform::ArchiveWorkSpent& error) {
    EXPECT_NE(std::string(error.what()).find("12 MiB"), std::string::npos) << error.what();
  }
  EXPECT_THROW(Extract(listed, "LATE.TXT"), platform::ArchiveWorkSpent);

  // A ZIP gets past the big entry for nothing: only reading it out spends the budget.
  const ArchivePack zip(dir_.File("pack.zip"), 4 * kMiB);
  EXPECT_EQ(Extract(zip, "LATE.TXT"), "late");
  EXPECT_THROW(Extract(zip, "BIG.BIN"), platform::ArchiveWorkSpent);
}

// The break check is asked at every step of a pass, and a break ends the pass at the step
// it is asked for: in a listing, and in a read-out that passes over a huge entry.
TEST_F(ArchiveWork, ABreakEndsAPassAtTheStepItIsAskedFor) {
  constexpr std::uint64_t kHuge = 1024 * kMiB;
  const std::string path = dir_.File("huge.tar.zst");
  archive_fixture::WriteZerosFirst(path, "zstd", kHuge, {Item("LATE.TXT", "late")});
  ASSERT_LT(fs::file_size(path), 256 * 1024u);

  int asked = 0;
  std::unique_ptr<ArchivePack> pack;
  {
    const platform::ScopedBreakCheck never([&] { return ++asked, false; });
    pack = std::make_unique<ArchivePack>(path);
  }
  EXPECT_GE(static_cast<std::uint64_t>(asked), kHuge / kMiB) << "asked less than once a MiB";
  EXPECT_FALSE(platform::BreakRequested()) << "the check outlived its scope";

  for (const bool listing : {true, false}) {
    SCOPED_TRACE(listing ? "listing" : "read-out");
    asked = 0;
    const platform::ScopedBreakCheck at_ten([&] { return ++asked >= 10; });
    const std::uint64_t before = pack->WorkDone();
    EXPECT_EQ(EndOf([&] {
                if (listing) {
                  ArchivePack again(path);
                } else {
                  Extract(*pack, "LATE.TXT");
                }
              }),
              platform::kExitCtrlBreak);
    EXPECT_EQ(asked, 10);
    if (!listing) {
      EXPECT_LT(pack->WorkDone() - before, 10 * kMiB);
    }
  }
}

// Through the drive: a listing that spends the budget refuses the pack; a read-out that
// does ends the program with the drive's exit code and the reason, and leaves no part of
// the entry in the layer.
TEST_F(ArchiveWork, SpendingTheBudgetEndsTheProgramWithTheDrivesCode) {
  const std::string budget = std::to_string(ArchivePack::kWorkBudget / kMiB) + " MiB";
  archive_fixture::WriteZerosFirst(dir_.File("listed.tar.zst"), "zstd",
                                   ArchivePack::kWorkBudget + kMiB, {Item("LATE.TXT", "late")});
  try {
    platform::PackDrive drive(dir_.File("listed.tar.zst"));
    ADD_FAILURE() << "mounted";
  } catch (const platform::PackError& error) {
    EXPECT_NE(std::string(error.what()).find("listed.tar.zst"), std::string::npos);
    EXPECT_NE(std::string(error.what()).find(budget), std::string::npos) << error.what();
  }

  archive_fixture::WriteZerosFirst(dir_.File("read.tar.zst"), "zstd",
                                   ArchivePack::kWorkBudget * 3 / 4, {Item("LATE.TXT", "late")});
  const auto drive = std::make_shared<platform::PackDrive>(dir_.File("read.tar.zst"));
  const platform::DosDirectory dir(drive);
  EXPECT_EQ(EndOf([&] {
              platform::DosFile file;
              file.Open(dir, "LATE.TXT", platform::FileAccess::kReadOnly);
            }),
            platform::kExitPackFailure);
  EXPECT_NE(drive->Failure().find(budget), std::string::npos) << drive->Failure();
  // Nothing read out stays: the layer holds its marker only.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(drive->LayerPath())) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{platform::kLayerMarkerName});
}

}  // namespace
