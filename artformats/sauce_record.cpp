/*
 * Finds a SAUCE record at the end of a file, cleans its text fields and reduces it to the values
 * the decoders use. ReadSauce expects the record's id exactly one record's length before the end,
 * reads the fixed fields, then works backwards over the comment block and the end-of-text byte.
 * HintsOf then copies the plain values of a record that was found.
 */
#include "artformats/sauce_record.hpp"

#include <algorithm>
#include <string_view>

namespace artformats {
namespace {

constexpr std::string_view kRecordId = "SAUCE00";
constexpr std::string_view kCommentId = "COMNT";
constexpr std::size_t kTitleAt = 7;
constexpr std::size_t kAuthorAt = kTitleAt + kSauceTitleSize;
constexpr std::size_t kGroupAt = kAuthorAt + kSauceAuthorSize;
constexpr std::size_t kDataTypeAt = 94;
constexpr std::size_t kFileTypeAt = 95;
constexpr std::size_t kTInfo1At = 96;
constexpr std::size_t kCommentCountAt = 104;
constexpr std::size_t kTFlagsAt = 105;
constexpr std::size_t kTInfoSAt = 106;
constexpr std::uint8_t kEndOfText = 26;
constexpr std::uint8_t kEscape = 27;

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view id) {
  return bytes.size() >= id.size() &&
         std::equal(id.begin(), id.end(), bytes.begin(),
                    [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

// One text field, cleaned as SauceRecord tells.
std::string CleanField(std::span<const std::uint8_t> field, bool& cleaned) {
  // The field ends at its first zero byte; its padding is left out before it is read.
  field = field.first(static_cast<std::size_t>(
      std::find(field.begin(), field.end(), std::uint8_t{0}) - field.begin()));
  while (!field.empty() && field.back() == ' ') field = field.first(field.size() - 1);
  std::string text;
  text.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    const std::uint8_t byte = field[i];
    if (byte == 0) break;
    if (byte == kEscape) {
      cleaned = true;
      // ESC '[' parameters and one final byte, or ESC and one byte.
      if (i + 1 < field.size() && field[i + 1] == '[') {
        // Stops on the final byte, which the for loop's own ++i then passes: ESC [ 3 1 m A leaves
        // just A. A sequence without a final byte takes the rest of the field with it.
        i += 2;
        while (i < field.size() && (field[i] < 0x40 || field[i] > 0x7E)) ++i;
      } else {
        // An ESC that is the field's last byte moves i beyond the size, which simply ends the
        // loop.
        ++i;
      }
      continue;
    }
    if (byte < 32 || byte == 127) {
      // A tab stands between words; other control bytes are dropped.
      cleaned = true;
      if (byte == '\t') text += ' ';
      continue;
    }
    text += static_cast<char>(byte);
  }
  // Leading spaces are still there, and dropped control bytes can have bared new ones at the end,
  // so both ends are trimmed here.
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

// Low byte first: 0x50, 0x00 gives 80. The caller must make sure that at + 1 lies inside the span.
std::uint16_t WordAt(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// Reads the comment block in front of the record; returns its size, 0 when it isn't there.
std::size_t ReadComments(std::span<const std::uint8_t> before_record, std::size_t count,
                         SauceRecord& record) {
  const std::size_t block_size = kCommentId.size() + count * kSauceCommentLineSize;
  if (before_record.size() < block_size) {
    record.comments_missing = true;
    return 0;
  }
  // The block has to end right where the record begins. A wrong line count looks for the id in the
  // wrong place, so the comments are marked missing and their bytes are not counted as SAUCE.
  const auto block = before_record.subspan(before_record.size() - block_size);
  if (!StartsWith(block, kCommentId)) {
    record.comments_missing = true;
    return 0;
  }
  for (std::size_t line = 0; line < count; ++line) {
    std::string text = CleanField(
        block.subspan(kCommentId.size() + line * kSauceCommentLineSize, kSauceCommentLineSize),
        record.cleaned);
    // Empty lines are skipped, so comments can hold fewer entries than the record's line count.
    if (!text.empty()) record.comments.push_back(std::move(text));
  }
  return block_size;
}

}  // namespace

SauceRecord ReadSauce(std::span<const std::uint8_t> file_end) {
  SauceRecord record;
  if (file_end.size() < kSauceRecordSize) {
    // A record cut short still shows its id near the end.
    for (std::size_t at = 0; at < file_end.size(); ++at) {
      if (StartsWith(file_end.subspan(at), kRecordId)) record.state = SauceState::kCut;
    }
    return record;
  }
  const auto bytes = file_end.subspan(file_end.size() - kSauceRecordSize);
  if (!StartsWith(bytes, kRecordId)) {
    // An id that starts later than offset 0, tested above, has less than a whole record behind it,
    // so the record counts as cut.
    for (std::size_t at = 1; at < bytes.size(); ++at) {
      if (StartsWith(bytes.subspan(at), kRecordId)) record.state = SauceState::kCut;
    }
    return record;
  }
  record.state = SauceState::kFound;
  // CleanField sets the flag but never clears it, so one flag gathers the result for the text
  // fields and the comment lines.
  record.title = CleanField(bytes.subspan(kTitleAt, kSauceTitleSize), record.cleaned);
  record.author = CleanField(bytes.subspan(kAuthorAt, kSauceAuthorSize), record.cleaned);
  record.group = CleanField(bytes.subspan(kGroupAt, kSauceGroupSize), record.cleaned);
  record.data_type = bytes[kDataTypeAt];
  record.file_type = bytes[kFileTypeAt];
  record.t_info1 = WordAt(bytes, kTInfo1At);
  record.t_info2 = WordAt(bytes, kTInfo1At + 2);
  record.t_info3 = WordAt(bytes, kTInfo1At + 4);
  record.t_info4 = WordAt(bytes, kTInfo1At + 6);
  record.comment_lines = bytes[kCommentCountAt];
  record.t_flags = bytes[kTFlagsAt];
  record.font_name = CleanField(bytes.subspan(kTInfoSAt, kSauceFontNameSize), record.cleaned);
  // The count grows from the file's end towards its start: record, comment block, end-of-text
  // byte. The order matters, as the last step looks just in front of what is counted so far.
  record.sauce_bytes = kSauceRecordSize;
  if (record.comment_lines > 0) {
    record.sauce_bytes += ReadComments(file_end.first(file_end.size() - kSauceRecordSize),
                                       record.comment_lines, record);
  }
  // The strict comparison ensures there is a byte in front to look at. Just one 26 is counted; a
  // second one stays in the content.
  if (file_end.size() > record.sauce_bytes &&
      file_end[file_end.size() - record.sauce_bytes - 1] == kEndOfText) {
    ++record.sauce_bytes;
  }
  return record;
}

SauceHints HintsOf(const SauceRecord& record) {
  SauceHints hints;
  // A cut or absent record gives the defaults, with present false and sauce_bytes 0, so ContentOf
  // keeps the whole file.
  if (record.state != SauceState::kFound) return hints;
  hints.present = true;
  hints.data_type = record.data_type;
  hints.file_type = record.file_type;
  hints.t_info1 = record.t_info1;
  hints.t_info2 = record.t_info2;
  hints.t_flags = record.t_flags;
  hints.sauce_bytes = record.sauce_bytes;
  return hints;
}

}  // namespace artformats
