#pragma once
// Art files' ends with a SAUCE record, as tests make them: the text, the byte 26, then
// the 128-byte record (its fields padded with spaces; title, author, group as given).

#include <string>
#include <string_view>

namespace sauce_fixture {

inline std::string SauceRecord(std::string_view title, std::string_view author,
                               std::string_view group, int comment_lines = 0) {
  std::string record = "SAUCE00";
  const auto field = [&](std::string_view text, std::size_t size) {
    std::string padded(text.substr(0, size));
    padded.resize(size, ' ');
    record += padded;
  };
  field(title, 35);
  field(author, 20);
  field(group, 20);
  record += "19960501";
  record.append(14, '\0');  // size, types, four numbers
  record += static_cast<char>(comment_lines);
  record.append(23, '\0');  // flags and the font name
  return record;
}

inline std::string WithSauce(std::string_view art, std::string_view title, std::string_view author,
                             std::string_view group = "") {
  return std::string(art) + '\x1A' + SauceRecord(title, author, group);
}

}  // namespace sauce_fixture
