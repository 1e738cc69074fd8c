#pragma once
// A fresh temporary directory for one test, removed with everything in it when the object
// goes (write bits are given back first, so a test may leave it read-only), with helpers
// to put files there and read them without the code under test.

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

class TempDir {
 public:
  // Made in `parent`, by default the system's temporary directory.
  explicit TempDir(std::string_view prefix = "zarne-test",
                   const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
    std::string pattern = (parent / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary directory");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string Str() const { return path_.string(); }
  std::filesystem::path operator/(std::string_view host_name) const { return path_ / host_name; }
  // The host path of a file in the directory, as a string.
  std::string File(std::string_view host_name) const { return (path_ / host_name).string(); }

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
    return std::filesystem::symlink_status(path_ / host_name, ignored).type() !=
           std::filesystem::file_type::not_found;
  }
  // The names of the entries, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Removes everything in the directory (links themselves, never their targets).
  void Fresh() const {
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      std::filesystem::remove_all(entry.path());
    }
  }

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
