#include "madepack/panel_texts.hpp"

#include <cstdint>

#include "packdata/artist_names.hpp"

namespace madepack {
namespace {

constexpr char kEscape = '\x1B';

// The length of the colour sequence (ESC '[' digits and ';' then 'm') at `at`, or 0.
std::size_t ColourSequenceAt(std::string_view text, std::size_t at) {
  if (at + 1 >= text.size() || text[at] != kEscape || text[at + 1] != '[') return 0;
  std::size_t end = at + 2;
  while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == ';')) {
    ++end;
  }
  return end < text.size() && text[end] == 'm' ? end + 1 - at : 0;
}

bool IsControl(char c) {
  const auto byte = static_cast<std::uint8_t>(c);
  return byte < 32 || byte == 127;
}

}  // namespace

std::size_t VisibleLength(std::string_view stored) {
  std::size_t visible = 0;
  for (std::size_t i = 0; i < stored.size();) {
    const std::size_t length = ColourSequenceAt(stored, i);
    if (length != 0) {
      i += length;
    } else {
      ++visible;
      ++i;
    }
  }
  return visible;
}

std::string PanelText(std::string_view cp437, std::size_t width) {
  std::string text;
  for (const char c : cp437) {
    if (text.size() == width) break;
    if (IsControl(c)) continue;
    if (text.empty() && c == ' ') continue;
    text += c;
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string ArtistOfSauce(const artformats::SauceRecord& sauce, std::size_t width) {
  const std::string author = PanelText(sauce.author, width);
  const std::string group = PanelText(sauce.group, width);
  if (author.empty()) return {};
  if (!group.empty() && author.size() + 1 + group.size() <= width) {
    return author + "/" + group;
  }
  for (int number = 1; number <= packdata::kArtistCount; ++number) {
    if (sauce.author == packdata::ArtistPlainName(number)) {
      return std::string(packdata::ArtistName(number));
    }
  }
  return author;
}

std::string DescriptionOfSauce(const artformats::SauceRecord& sauce) {
  if (!sauce.title.empty()) return PanelText(sauce.title, kDescriptionWidth);
  if (!sauce.comments.empty()) return PanelText(sauce.comments.front(), kDescriptionWidth);
  return {};
}

}  // namespace madepack
