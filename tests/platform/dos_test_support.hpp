#pragma once
// A fresh temporary directory for the tests of the DOS file services, with helpers to put
// files there and look at them without the code under test.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/program_end.hpp"

namespace dos_test {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "zarne-dos-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no temporary directory";
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const fs::path& Path() const { return path_; }
  std::string Str() const { return path_.string(); }
  fs::path operator/(std::string_view host_name) const { return path_ / host_name; }

  void Put(std::string_view host_name, std::string_view bytes) const {
    std::ofstream out(path_ / host_name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string Get(std::string_view host_name) const {
    std::ifstream in(path_ / host_name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool Has(std::string_view host_name) const {
    std::error_code ignored;
    return fs::symlink_status(path_ / host_name, ignored).type() != fs::file_type::not_found;
  }

 private:
  fs::path path_;
};

// The number of the run-time error that `action` raises, or 0 when it raises none.
template <class Action>
int RunTimeErrorOf(Action&& action) {
  try {
    action();
  } catch (const platform::RunTimeError& error) {
    return error.number;
  }
  return 0;
}

}  // namespace dos_test
