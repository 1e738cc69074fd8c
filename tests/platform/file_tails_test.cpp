// The tails of a directory's files, read by several threads batch after batch: every file
// gets its own last bytes, in the order asked, across the batches; a file gone or shorter
// than listed gets nothing.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_tails.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

TEST(FileTails, EachFileGetsItsOwnTailInTheOrderAsked) {
  const test_support::TempDir dir("zarne-tails");
  constexpr std::size_t kFiles = 5000;  // more than one batch
  std::vector<std::string> names;
  std::vector<std::string> contents;
  for (std::size_t i = 0; i < kFiles; ++i) {
    names.push_back("file" + std::to_string(i));
    contents.push_back(std::string(i % 7 == 0 ? 3 : 200, 'x') + "#" + std::to_string(i));
    dir.Put(names.back(), contents.back());
  }
  std::vector<platform::TailRequest> requests;
  for (std::size_t i = 0; i < kFiles; ++i) {
    // Every 100th asked at a size larger than it now is, every 101st gone meanwhile.
    const std::uint64_t size = contents[i].size() + (i % 100 == 50 ? 10 : 0);
    requests.push_back({names[i].c_str(), size});
    if (i % 101 == 1) ::unlink(dir.File(names[i]).c_str());
  }
  const int fd = ::open(dir.Str().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::vector<std::size_t> order;
  platform::ReadFileTails(
      fd, requests, 16, [&](std::size_t place, std::span<const std::uint8_t> tail) {
        order.push_back(place);
        const std::string& whole = contents[place];
        EXPECT_EQ(std::string(tail.begin(), tail.end()),
                  whole.substr(whole.size() - std::min<std::size_t>(16, whole.size())))
            << place;
        EXPECT_NE(place % 100, 50u) << "read past a shorter file's end";
        EXPECT_NE(place % 101, 1u) << "a file gone was read";
      });
  ::close(fd);
  std::vector<std::size_t> expected;
  for (std::size_t i = 0; i < kFiles; ++i) {
    if (i % 100 != 50 && i % 101 != 1) expected.push_back(i);
  }
  EXPECT_EQ(order, expected);
}

}  // namespace
