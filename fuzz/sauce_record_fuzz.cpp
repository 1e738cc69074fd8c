// The SAUCE reader of the art formats. The input is the end of an art file, as
// it is. The record is found exactly when the last 128 bytes start with "SAUCE00"; every
// field it gives is cleaned (no control byte, no padding at either end, no longer than
// its field); and the last kSauceTailSize bytes alone give the same answer as the whole,
// since no reader takes more of a file than that.

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "artformats/sauce_record.hpp"
#include "fuzz/fuzz_support.hpp"

namespace {

using artformats::SauceRecord;
using artformats::SauceState;

bool Clean(const std::string& text, std::size_t capacity) {
  if (text.size() > capacity) return false;
  if (!text.empty() && (text.front() == ' ' || text.back() == ' ')) return false;
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<std::uint8_t>(c);
    return byte < 32 || byte == 127;
  });
}

bool Same(const SauceRecord& a, const SauceRecord& b) {
  return a.state == b.state && a.title == b.title && a.author == b.author && a.group == b.group &&
         a.comments == b.comments && a.cleaned == b.cleaned &&
         a.comments_missing == b.comments_missing;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  const SauceRecord record = artformats::ReadSauce(file);

  constexpr std::string_view kId = "SAUCE00";
  const bool has_record =
      size >= artformats::kSauceRecordSize &&
      std::equal(kId.begin(), kId.end(), file.end() - artformats::kSauceRecordSize,
                 [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
  FUZZ_CHECK(has_record == (record.state == SauceState::kFound));
  if (record.state != SauceState::kFound) {
    FUZZ_CHECK(record.title.empty() && record.author.empty() && record.comments.empty());
  }
  FUZZ_CHECK(Clean(record.title, artformats::kSauceTitleSize));
  FUZZ_CHECK(Clean(record.author, artformats::kSauceAuthorSize));
  FUZZ_CHECK(Clean(record.group, artformats::kSauceGroupSize));
  FUZZ_CHECK(record.comments.size() <= 255);
  for (const std::string& line : record.comments) {
    FUZZ_CHECK(!line.empty() && Clean(line, artformats::kSauceCommentLineSize));
  }
  FUZZ_CHECK(!(record.comments_missing && !record.comments.empty()));

  if (size > artformats::kSauceTailSize) {
    const SauceRecord from_tail = artformats::ReadSauce(file.last(artformats::kSauceTailSize));
    FUZZ_CHECK(Same(record, from_tail));
  }
  return 0;
}
