#include "packdata/file_key.hpp"

namespace packdata {
namespace {

std::string UpperCased(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

std::string PadField(std::string_view s, std::size_t n) {
  std::string out(s.substr(0, n));
  out.resize(n, ' ');
  return out;
}

std::string FileKey(std::string_view entry_name) {
  const std::size_t dot = entry_name.find('.');
  const std::string_view name_part = entry_name.substr(0, dot);
  const std::string_view extension_part =
      dot == std::string_view::npos ? std::string_view() : entry_name.substr(dot);
  return PadField(UpperCased(name_part), 8) + PadField(UpperCased(extension_part), 5);
}

platform::ShortString<12> FileKeyOf(std::string_view entry_name) {
  return platform::ShortString<12>(FileKey(entry_name));
}

}  // namespace packdata
